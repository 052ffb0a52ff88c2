#include "game/shop/upgrade_shop.h"

namespace fh::game {

thread_local Ref<UpgradeShop> UpgradeShop::instance;

const Register<UpgradeShop> upgrade_shop_type("UpgradeShop", [](auto& f) {
  f.field("upgradeShopIn", &UpgradeShop::upgradeShopIn);
  f.field("upgradeShopOut", &UpgradeShop::upgradeShopOut);
});

void UpgradeShop::on_created() {
  // The shops take the registration whether or not one is registered already.
  instance = this;
}

}  // namespace fh::game
