/*
 * Ties the names used in level templates to the component's references, separating required ones
 * from those filled during play.
 */
#include "game/flow/level.h"

namespace fh::game {

const Register<Level> level_type("Level", [](auto& f) {
  f.required("DECK", &Level::DECK);
  // Not required, since LevelManager assigns it only after the level is instantiated.
  f.field("truck", &Level::truck);
  f.required("collectionPoint", &Level::collectionPoint);
  f.required("farmField", &Level::farmField);
  // NextLevel fills this, and moveDeck hands it to farmField when the ride ends.
  f.field("newFarmField", &Level::newFarmField);
  f.required("water", &Level::water);
});

}  // namespace fh::game
