#include "app/game_scene.h"

#include "app/control_bindings.h"
#include "game/flow/user_prefs.h"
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
  scene.set_active(true);
  bind_controls(world);
}

}  // namespace fh::app
