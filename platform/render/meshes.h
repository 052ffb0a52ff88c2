#pragma once
// The built-in meshes, as triangles with normals: what the GL renderer uploads once per kind, and what
// static batching copies into world space. Nothing here needs a GL context.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace fh::render {

/// The kinds MeshRenderer::mesh may name, in this order: the primitives, then the models (models.h).
inline constexpr std::array<std::string_view, 28> kMeshNames{
    "box",     "cylinder",      "sphere",  "cone",       "plane",        "strawberry", "strawberry plant",
    "pumpkin", "pumpkin plant", "corn",    "corn plant", "dragon fruit", "carrot",     "tree",
    "wheel",   "reel",          "hull",    "cab",        "bin",          "arrow",      "hedge",
    "fence",   "awning",        "meadow",  "furrows",    "planks",       "water",      "shadow"};
inline constexpr std::size_t kMeshKinds = kMeshNames.size();

/// The kind's index in kMeshNames, or kMeshKinds for a name that is none of them.
std::size_t mesh_kind(std::string_view name);

/// A kind's triangles, three corners each, unit sized about the origin.
const std::vector<MeshVertex>& mesh_triangles(std::size_t kind);

/// The same triangles with their shared corners merged: the corners once each and three indices per
/// triangle, those of closed parts (closed_parts.h) first, each part's in the order mesh_triangles gives
/// them.
struct IndexedMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  /// How many of the indices, from the first, are of closed parts: their back faces may be culled.
  std::uint32_t closed = 0;
};
const IndexedMesh& mesh_indexed(std::size_t kind);

/// True for the shadow meshes, which darken what lies under them instead of being lit.
bool mesh_is_shadow(std::size_t kind);

/// How far a kind's farthest corner lies from the origin: the radius of the ball its mesh fits in.
float mesh_radius(std::size_t kind);

}  // namespace fh::render
