#include "app/control_bindings.h"

#include <functional>
#include <map>
#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace fh::app {
namespace {

using namespace fh::game;

// Each operation finds its behaviour when pressed, so a button outlives a scene reload's new managers.
const std::map<std::string, std::function<void()>, std::less<>>& actions() {
  static const std::map<std::string, std::function<void()>, std::less<>> table = {
      {"GameManager.Restart", [] { GameManager::Instance()->Restart(); }},
      {"UIManager.OpenSettings", [] { UIManager::Instance()->ActivateSettingsCanvas(true); }},
      {"UIManager.CloseSettings", [] { UIManager::Instance()->ActivateSettingsCanvas(false); }},
      {"References.SwitchCameras", [] { References::Instance()->SwitchCameras(); }},
      {"References.SwitchCompletionCams", [] { References::Instance()->SwitchCompletionCams(); }},
      {"GameplayCamera.SetTargetBack", [] { GameplayCamera::Instance()->SetTargetBack(); }},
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
