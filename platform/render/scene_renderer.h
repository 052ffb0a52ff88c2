#pragma once
// The OpenGL drawing of the scene: every active, enabled MeshRenderer, seen from the deepest active
// Camera, lit by one directional light and an ambient term. Each static batch (StaticBatches) goes in one
// call; the other meshes of one kind go in one instanced call.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/system.h"

namespace fh {

class World;

/// The sky behind everything.
inline constexpr Colour kSkyColour{0.53f, 0.78f, 0.95f, 1.0f};

/// Draws the scene in the world's render pass (System::render, after the late-frame hooks). Needs an
/// OpenGL 3.3 core context current on this thread for its whole life; throws std::runtime_error when the
/// context cannot run its shaders. Adds itself to the world's systems and removes itself when it ends.
class SceneRenderer : public System {
 public:
  explicit SceneRenderer(World& world);
  ~SceneRenderer() override;

  /// The drawable size in pixels (which the aspect ratio follows); set it whenever the window changes.
  void set_viewport(int width, int height);
  void render() override;

  /// Draw calls of the last frame: one per static batch with anything left to draw, and one per mesh
  /// kind drawn instanced.
  int draw_calls() const { return draw_calls_; }
  /// Meshes drawn instanced in the last frame: renderers outside static batches, and particles.
  int instances_drawn() const { return instances_drawn_; }
  /// Combined renderers the static batches drew in the last frame.
  int batched_drawn() const { return batched_drawn_; }

 private:
  struct Gl;
  World& world_;
  std::unique_ptr<Gl> gl_;
  int width_ = 1;
  int height_ = 1;
  int draw_calls_ = 0;
  int instances_drawn_ = 0;
  int batched_drawn_ = 0;
};

/// The current back buffer as RGB bytes, top row first (OpenGL reads bottom row first).
std::vector<std::uint8_t> read_back_buffer(int width, int height);

}  // namespace fh
