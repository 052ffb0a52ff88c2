#pragma once
// The benchmarks' game: a world on the shipped assets, seed 1, whose scene is the game scene. Nothing is
// built until its first step.

#include <memory>

#include "app/game_scene.h"
#include "platform/scene.h"

namespace fh::bench {

inline std::unique_ptr<World> game_world() {
  WorldConfig config = WorldConfig::with_assets(FIELDHOP_ASSETS_DIR);
  config.seed = 1;
  auto world = std::make_unique<World>(std::move(config));
  world->set_scene_builder(app::build_game_scene);
  return world;
}

}  // namespace fh::bench
