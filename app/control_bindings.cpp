#include "app/control_bindings.h"

#include <charconv>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "game/flow/game_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/settings_manager.h"
#include "game/services/ads_manager.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/upgrade_shop.h"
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

// What an action's name leads to: a call that takes nothing; for an operation that takes a whole
// number, the maker of the call with that number; for an operation of the button's own screen, the
// maker of the call for that button.
struct Operation {
  using Call = std::function<void()>;
  using CallMaker = std::function<Call(int)>;
  using ScreenCall = std::function<Call(Button&)>;

  // Not explicit: the table lists plain calls as they are.
  Operation(Call plain) : call(std::move(plain)) {}
  explicit Operation(CallMaker maker) : with_number(std::move(maker)) {}
  explicit Operation(ScreenCall maker) : on_screen(std::move(maker)) {}

  Call call;
  CallMaker with_number;
  ScreenCall on_screen;
};

template <class T>
Operation numbered(const char* name, void (T::*operation)(int)) {
  return Operation(Operation::CallMaker([=](int number) { return on(name, operation, number); }));
}

// Screens without a registered instance (the settings screen) answer their own controls: a press
// reaches the T on the button's object or the nearest one above it, looked up when it is pressed.
template <class T>
Operation on_screen(const char* name, void (T::*operation)()) {
  return Operation(Operation::ScreenCall([=](Button& button) {
    const Ref<Button> pressed(button);
    return [=] {
      for (Transform* t = pressed ? &pressed->transform() : nullptr; t; t = t->parent())
        if (T* target = t->object().get<T>()) return (target->*operation)();
      log::warning(std::string("a button asked for ") + name + ", but its screen has none");
    };
  }));
}

const std::map<std::string, Operation, std::less<>>& actions() {
  static const std::map<std::string, Operation, std::less<>> table = {
      {"GameManager.Restart", on("GameManager", &GameManager::Restart)},
      {"UIManager.OpenSettings", on("UIManager", &UIManager::ActivateSettingsCanvas, true)},
      {"UIManager.CloseSettings", on("UIManager", &UIManager::ActivateSettingsCanvas, false)},
      {"References.SwitchCameras", on("References", &References::SwitchCameras)},
      {"References.SwitchCompletionCams", on("References", &References::SwitchCompletionCams)},
      {"GameplayCamera.SetTargetBack", on("GameplayCamera", &GameplayCamera::SetTargetBack)},
      {"AdsManager.showInstertitial", on("AdsManager", &AdsManager::showInstertitial)},
      {"AdsManager.showRewardVideoAds", on("AdsManager", &AdsManager::showRewardVideoAds)},
      {"UpgradeShop.OnClickSpeedUpgrade", on("UpgradeShop", &UpgradeShop::OnClickSpeedUpgrade)},
      {"UpgradeShop.OnClickSpikeUpgrade", on("UpgradeShop", &UpgradeShop::OnClickSpikeUpgrade)},
      {"UpgradeShop.OnClickBackUpgradeShop", on("UpgradeShop", &UpgradeShop::OnClickBackUpgradeShop)},
      {"UpgradeShop.GetUpgradeBtnStates", on("UpgradeShop", &UpgradeShop::GetUpgradeBtnStates)},
      {"HarvesterShop.OnClickBuy", numbered("HarvesterShop", &HarvesterShop::OnClickBuy)},
      {"HarvesterShop.OnClickHarvesterSelect",
       numbered("HarvesterShop", &HarvesterShop::OnClickHarvesterSelect)},
      {"HarvesterShop.OnClickBackHarvesterShop",
       on("HarvesterShop", &HarvesterShop::OnClickBackHarvesterShop)},
      {"SettingsManager.ToggleSound", on_screen("SettingsManager", &SettingsManager::ToggleSound)},
      {"SettingsManager.ToggleVibration", on_screen("SettingsManager", &SettingsManager::ToggleVibration)},
      {"SettingsManager.OnClickRateUs", on_screen("SettingsManager", &SettingsManager::OnClickRateUs)},
      {"SettingsManager.OnClickPrivacyPolicy",
       on_screen("SettingsManager", &SettingsManager::OnClickPrivacyPolicy)},
      {"SettingsManager.HideSettings", on_screen("SettingsManager", &SettingsManager::HideSettings)},
  };
  return table;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The call `action` names: "Type.Operation", or "Type.Operation(n)" with n a whole number for an
// operation that takes one. Empty when it names none, with `problem` saying why, as the report words it
// after the button's name.
std::function<void()> resolve(Button& button, std::string& problem) {
  const std::string& action = button.action;
  const std::size_t open = action.find('(');
  const auto found = actions().find(std::string_view(action).substr(0, open));
  if (found == actions().end()) {
    problem = "names the unknown action '" + action + "'";
    return {};
  }
  const Operation& operation = found->second;
  const auto refuse = [&](const char* why) {
    problem = "names the action '" + action + "', which " + why;
    return std::function<void()>();
  };
  if (open == std::string::npos) {
    if (operation.on_screen) return operation.on_screen(button);
    return operation.call ? operation.call : refuse("needs a whole number in parentheses");
  }
  if (!operation.with_number) return refuse("takes no argument");
  std::string_view argument = std::string_view(action).substr(open + 1);
  if (!argument.ends_with(')')) return refuse("has an argument that is not a whole number");
  argument.remove_suffix(1);
  if (!all_digits(argument)) return refuse("has an argument that is not a whole number");
  int number = 0;
  if (std::from_chars(argument.data(), argument.data() + argument.size(), number).ec != std::errc())
    return refuse("has an argument out of range");
  return operation.with_number(number);
}

void bind_below(Transform& t) {
  for (const auto& component : t.object().components()) {
    auto* button = dynamic_cast<Button*>(component.get());
    if (!button || button->action.empty()) continue;
    std::string problem;
    if (std::function<void()> call = resolve(*button, problem))
      button->on_click = std::move(call);
    else
      log::warning("the button '" + t.object().name() + "' " + problem);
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
