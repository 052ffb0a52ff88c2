#pragma once
// The OpenGL drawing of the scene: every active, enabled MeshRenderer, seen from the deepest active
// Camera, lit by a sun and by the sky and the ground's bounce, the far field fading into haze. Shadows
// are meshes of their own (render::mesh_is_shadow) that darken what lies under them, drawn last. Each static
// batch (StaticBatches) goes in one call, or two when its mesh has closed parts and open ones, the faces
// of its closed parts (render::IndexedMesh::closed) that turn away from the eye culled; the other meshes
// of one kind go in one instanced call. Instances and batches wholly out of the camera's view are left
// out. A batch reaches the GPU when it first comes into view, or before that a few at a time in the frames
// after it is made, so that no one frame writes and uploads a whole new field. While the ad screen covers the
// game, a frame that would draw the same picture as the one before puts a kept copy of it back instead
// (covered_scene.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/system.h"

namespace fh {

class CoveredScene;
class StaticBatch;
class World;
namespace render {
class Frustum;
}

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
  /// With a corner (`x`, `y` from the bottom left, in pixels) the scene is drawn in that part of the
  /// drawable alone, the rest cleared black: the bars of a window of another shape than the game's.
  void set_viewport(int width, int height, int x = 0, int y = 0);
  /// Off while the window cannot be drawn in (hidden, minimised, of no size): the pass then draws nothing.
  void set_drawing(bool drawing) { drawing_ = drawing; }
  void render() override;

  /// Draw calls of the last frame: one per static batch in view with anything left to draw, and one per
  /// mesh kind with instances in view.
  int draw_calls() const { return draw_calls_; }
  /// Meshes the last frame had to draw instanced: renderers outside static batches, and particles, those
  /// culled as out of view (instances_culled) included.
  int instances_drawn() const { return instances_drawn_; }
  /// Combined renderers the static batches had to draw in the last frame, culled batches' included.
  int batched_drawn() const { return batched_drawn_; }
  /// Triangles sent to the GL in the last frame, instanced and batched.
  int triangles_drawn() const { return triangles_drawn_; }
  /// Instances and static batches left out of the last frame as wholly out of view.
  int instances_culled() const { return instances_culled_; }
  int batches_culled() const { return batches_culled_; }
  /// Whether the last frame put the kept copy of the picture before it back instead of drawing (the
  /// ad screen covers the game and nothing under it changed).
  bool picture_kept() const { return picture_kept_; }
  /// With this on, a kept picture is put back only when put_back_kept() asks, before anything is drawn
  /// over it: for a caller that may cover the whole window with a kept picture of its own instead (the UI
  /// renderer, under the ad), and so spare the copy.
  void set_put_back_on_demand(bool on) { put_back_on_demand_ = on; }
  void put_back_kept();
  /// Instance buffers sent to the GL since the start: a kind whose instances are the same as last
  /// frame's keeps its buffer.
  long long instance_uploads() const { return uploads_; }
  /// Static batches not yet on the GPU: made, but not yet in view nor reached by a frame's spare uploads.
  int batches_waiting() const;

 private:
  struct Gl;
  void send_instances();
  void draw_batch(const StaticBatch& batch, const render::Frustum& frustum);
  void draw_instances(std::size_t kind);

  World& world_;
  std::unique_ptr<Gl> gl_;
  std::unique_ptr<CoveredScene> covered_;
  bool drawing_ = true;
  int width_ = 1;
  int height_ = 1;
  int x_ = 0;
  int y_ = 0;
  int draw_calls_ = 0;
  int instances_drawn_ = 0;
  int batched_drawn_ = 0;
  int triangles_drawn_ = 0;
  int instances_culled_ = 0;
  int batches_culled_ = 0;
  long long uploads_ = 0;
  bool picture_kept_ = false;
  bool put_back_on_demand_ = false;
  bool put_back_owed_ = false;  // this frame's kept picture is not in the back buffer yet
};

/// The current back buffer as RGB bytes, top row first (OpenGL reads bottom row first).
std::vector<std::uint8_t> read_back_buffer(int width, int height);

}  // namespace fh
