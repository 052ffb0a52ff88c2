#include "app/control_bindings.h"

#include <functional>
#include <map>
#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/services/ads_manager.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace fh::app {
namespace {

using namespace fh::game;

// A press reaches the behaviour registered when it is pressed, so buttons keep working after a scene
// reload has made new managers; with none registered the press is reported and does nothing.
template <class T, class... Args>
std::function<void()> on(const char* name, void (T::*operation)(Args...), Args... args) {
  return [=] {
    if (T* target = T::Instance())
      (target->*operation)(args...);
    else
      log::warning(std::string("a button asked for ") + name + ", but the scene has none");
  };
}

const std::map<std::string, std::function<void()>, std::less<>>& actions() {
  static const std::map<std::string, std::function<void()>, std::less<>> table = {
      {"GameManager.Restart", on("GameManager", &GameManager::Restart)},
      {"UIManager.OpenSettings", on("UIManager", &UIManager::ActivateSettingsCanvas, true)},
      {"UIManager.CloseSettings", on("UIManager", &UIManager::ActivateSettingsCanvas, false)},
      {"References.SwitchCameras", on("References", &References::SwitchCameras)},
      {"References.SwitchCompletionCams", on("References", &References::SwitchCompletionCams)},
      {"GameplayCamera.SetTargetBack", on("GameplayCamera", &GameplayCamera::SetTargetBack)},
      {"AdsManager.showInstertitial", on("AdsManager", &AdsManager::showInstertitial)},
      {"AdsManager.showRewardVideoAds", on("AdsManager", &AdsManager::showRewardVideoAds)},
  };
  return table;
}

void bind_below(Transform& t) {
  for (const auto& component : t.object().components()) {
    auto* button = dynamic_cast<Button*>(component.get());
    if (!button || button->action.empty()) continue;
    if (const auto found = actions().find(button->action); found != actions().end())
      button->on_click = found->second;
    else
      log::warning("the button '" + t.object().name() + "' names the unknown action '" + button->action +
                   "'");
  }
  for (Transform* child : t.children()) bind_below(*child);
}

}  // namespace

void bind_controls(World& world) {
  // Roots may change while walking if a hook makes objects; walk a copy.
  const std::vector<Transform*> roots = world.roots();
  for (Transform* root : roots) bind_below(*root);
}

}  // namespace fh::app
