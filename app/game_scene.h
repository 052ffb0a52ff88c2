#pragma once
// The game's scene, built by the world at the start of the first frame and after every scene reload.

namespace fh {
class World;
}

namespace fh::app {

/// The scene builder handed to World::set_scene_builder: instantiates "Scenes/Game" when the assets
/// hold it.
void build_game_scene(World& world);

/// The same scene with its frame-rate readouts switched off (--hide-fps).
void build_game_scene_without_readouts(World& world);

}  // namespace fh::app
