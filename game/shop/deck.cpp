/*
 * Registers the deck with its two shop zones and switches their boxes together.
 */
#include "game/shop/deck.h"

#include "platform/physics.h"

namespace fh::game {

const Register<DECK> deck_type("DECK", [](auto& f) {
  f.required("upgradeShop", &DECK::upgradeShop);
  f.required("harvesterShop", &DECK::harvesterShop);
});

void DECK::toggleColliders(bool state) {
  // Neither reference is tested here; both fields are registered as required.
  upgradeShop->get<BoxCollider>()->set_enabled(state);
  harvesterShop->get<BoxCollider>()->set_enabled(state);
}

}  // namespace fh::game
