/*
 * Makes both shops reachable from shop zones through one registered instance.
 */
#include "game/shop/shop_manager.h"

#include "game/shop/harvester_shop.h"
#include "game/shop/upgrade_shop.h"

namespace fh::game {

const Register<ShopManager> shop_manager_type("ShopManager", [](auto& f) {
  // `Shop::on_trigger_enter` dereferences both references without a null check.
  f.required("harvesterShop", &ShopManager::harvesterShop);
  f.required("upgradeShop", &ShopManager::upgradeShop);
});

void ShopManager::on_created() {
  claim_instance();
}

}  // namespace fh::game
