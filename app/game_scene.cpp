#include "app/game_scene.h"

#include <algorithm>

#include "app/control_bindings.h"
#include "game/flow/user_prefs.h"
#include "game/presentation/fps.h"
#include "game/presentation/fpscounter2.h"
#include "game/services/ads_manager.h"
#include "platform/ads.h"
#include "platform/joystick.h"
#include "platform/template.h"
#include "platform/world.h"

namespace fh::app {

void build_game_scene(World& world) {
  const auto game = world.resources().load_template("Scenes/Game");
  if (!game) return;
  // The stick shows itself before the first touch only on the first level, where players learn it.
  const bool firstLevel = game::UserPrefs::Instance().LevelIndex() == 0;
  Spawn inactive;
  inactive.active = false;
  Object& scene = world.instantiate(*game, inactive);
  if (auto* stick = scene.get_in_children<Joystick>(true)) stick->show_background_at_start = firstLevel;
  // The ad network fills the game's own units, as its dashboard would; the scene names them.
  if (auto* ads = scene.get_in_children<game::AdsManager>(true)) {
    Ads& network = world.service<Ads>();
    AdNetworkSettings settings = network.settings();
    for (const std::string* unit : {&ads->instertitialAdID, &ads->rewardVideoAdID})
      if (std::find(settings.units.begin(), settings.units.end(), *unit) == settings.units.end())
        settings.units.push_back(*unit);
    network.configure(settings);
  }
  scene.set_active(true);
  bind_controls(world);
}

void build_game_scene_without_readouts(World& world) {
  build_game_scene(world);
  while (auto* readout = world.find<game::Fps>()) readout->object().set_active(false);
  while (auto* readout = world.find<game::FPSCOUNTER2>()) readout->object().set_active(false);
}

}  // namespace fh::app
