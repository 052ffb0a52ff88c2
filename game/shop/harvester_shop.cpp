#include "game/shop/harvester_shop.h"

namespace fh::game {

thread_local Ref<HarvesterShop> HarvesterShop::instance;

const Register<HarvesterShop> harvester_shop_type("HarvesterShop", [](auto& f) {
  f.field("harvesterShopIn", &HarvesterShop::harvesterShopIn);
  f.field("harvesterShopOut", &HarvesterShop::harvesterShopOut);
});

void HarvesterShop::on_created() {
  // The shops take the registration whether or not one is registered already.
  instance = this;
}

}  // namespace fh::game
