/*
 * Registers the four screen references as named fields and claims the shared instance when the
 * object is created.
 */
#include "game/flow/ui_manager.h"

namespace fh::game {

const Register<UIManager> ui_manager_type("UIManager", [](auto& f) {
  f.field("harvesterShopUI", &UIManager::harvesterShopUI);
  f.field("upgradeShopUI", &UIManager::upgradeShopUI);
  f.field("winCanvas", &UIManager::winCanvas);
  f.field("settingsCanvas", &UIManager::settingsCanvas);
});

void UIManager::on_created() {
  claim_instance();
}

}  // namespace fh::game
