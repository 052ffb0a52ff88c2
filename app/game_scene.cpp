#include "app/game_scene.h"

#include "platform/template.h"
#include "platform/world.h"

namespace fh::app {

void build_game_scene(World& world) {
  if (const auto game = world.resources().load_template("Scenes/Game")) world.instantiate(*game);
}

}  // namespace fh::app
