#pragma once
// What one frame draws, gathered from the live scene without touching OpenGL: the camera, one list of
// instances per mesh kind (mesh renderers not in a static batch, and particles), and the static batches
// with something left to draw. SceneRenderer sends it to the GPU; benchmarks and tests walk it headless.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/render/meshes.h"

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

  /// One per mesh kind with instances, one per batch.
  int draw_calls() const;
  /// Combined renderers the batches draw.
  int batched() const;
  void clear();
};

/// Fills `out` (cleared first) from one walk of `world`'s live scene, inactive branches skipped whole.
/// A renderer of an unknown mesh is warned about once per name (kept in `warned`) and left out.
void gather(World& world, DrawList& out, std::set<std::string>& warned);

}  // namespace fh::render
