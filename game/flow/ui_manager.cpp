/*
 * Binds four required UI references from the scene and claims the single instance as soon as the
 * object is created.
 */
#include "game/flow/ui_manager.h"

namespace fh::game {

const Register<UIManager> ui_manager_type("UIManager", [](auto& f) {
  f.required("harvesterShopUI", &UIManager::harvesterShopUI);
  f.required("upgradeShopUI", &UIManager::upgradeShopUI);
  f.required("winCanvas", &UIManager::winCanvas);
  f.required("settingsCanvas", &UIManager::settingsCanvas);
});

void UIManager::on_created() {
  claim_instance();
}

}  // namespace fh::game
