#pragma once
// What one frame draws, gathered from the live scene without touching OpenGL: the camera, one list of
// instances per mesh kind (mesh renderers not in a static batch, and particles), and the static batches
// with something left to draw. SceneRenderer sends it to the GPU; benchmarks and tests walk it headless.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "meshes.h"
#include "platform/effects.h"
#include "platform/math.h"
#include "platform/render.h"

namespace fh::render {

/// What one instance carries: its model matrix, the matrix for its normals, its colour.
struct Instance {
  glm::mat4 model;
  glm::mat3 normal_matrix;
  Colour colour;
};
static_assert(sizeof(Instance) == sizeof(float) * (16 + 9 + 4));

struct DrawList {
  /// The active, enabled camera with the highest depth, or null.
  const Camera* camera = nullptr;
  std::array<std::vector<Instance>, kMeshKinds> instances;
  std::vector<const StaticBatch*> batches;
  /// Storage for one effect's particles on their way into `instances`, kept from frame to frame.
  std::vector<Particle> particles;

  /// One per mesh kind with instances, one per batch.
  int draw_calls() const;
  /// Combined renderers the batches draw.
  int batched() const;
  void clear();
};

using fh::Bounds;

/// The ball holding a mesh of `radius` about its origin (mesh_radius) once drawn with `model`. Exact in
/// size for rotations and scales, larger than needed only for sheared matrices (a rotated child under a
/// parent scaled unevenly), never too small.
Bounds instance_bounds(const glm::mat4& model, float radius);
/// A ball holding every vertex (a static batch's world-space copy); zero radius at the origin for none.
Bounds bounds_of(const std::vector<MeshVertex>& vertices);

/// The six planes of a camera's view volume, taken from its view-projection matrix (OpenGL clip space,
/// depth -1 to 1), each with a unit normal pointing in.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& view_projection);
  /// False only when the ball lies wholly outside one of the planes: a ball that may be seen is kept.
  bool sees(const Bounds& ball) const;
  /// True only when the ball lies wholly inside every plane.
  bool holds(const Bounds& ball) const;

 private:
  std::array<glm::vec4, 6> planes_;
};

/// The ball of each of a batch's members, in members() order (StaticBatch::member_bounds).
std::vector<Bounds> member_bounds(const StaticBatch& batch);

/// The spans of `batch`'s members that are drawn and that the frustum sees (their balls in `members`,
/// from member_bounds), neighbours merged, into `out` (cleared first).
void seen_ranges(const StaticBatch& batch, const std::vector<Bounds>& members, const Frustum& frustum,
                 std::vector<StaticBatch::Range>& out);

/// Drops from `list.instances` those the frustum does not see, keeping the others in order; returns how
/// many went. (The renderer tests the batches itself, against the bounds of its copies.)
int cull(DrawList& list, const Frustum& frustum);

/// Fills `out` (cleared first) from one walk of `world`'s live scene, inactive branches skipped whole.
/// A renderer of an unknown mesh is warned about once per name (kept in `warned`) and left out.
void gather(World& world, DrawList& out, std::set<std::string>& warned);

}  // namespace fh::render
