#include "meshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "closed_parts.h"
#include "models.h"

namespace fh::render {
namespace {

constexpr float kPi = 3.14159265358979f;

using Mesh = std::vector<MeshVertex>;

// Wound so that the side the normals point out of is the front (counter-clockwise seen from there, in
// a right-handed reading of the corners): the renderer lights whichever side faces the camera.
void add_triangle(Mesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c) {
  if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), a.normal + b.normal + c.normal) <
      0.0f)
    std::swap(b, c);
  mesh.push_back(a);
  mesh.push_back(b);
  mesh.push_back(c);
}

void add_quad(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
  add_triangle(mesh, {a, normal}, {b, normal}, {c, normal});
  add_triangle(mesh, {a, normal}, {c, normal}, {d, normal});
}

// All meshes are unit sized about the origin: a 1x1x1 box, a sphere of diameter 1, a cylinder and a cone
// of diameter 1 and height 1 along y (the cone's tip up), and a 1x1 plane in x-z facing up.
Mesh box() {
  Mesh mesh;
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      Vec3 n(0.0f), u(0.0f), v(0.0f);
      n[axis] = side;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      add_quad(mesh, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  }
  return mesh;
}

Mesh plane() {
  Mesh mesh;
  add_quad(mesh, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f},
           kWorldUp);
  return mesh;
}

Vec3 on_circle(int slice, int slices, float radius, float y) {
  const float a = 2.0f * kPi * static_cast<float>(slice) / static_cast<float>(slices);
  return {radius * std::cos(a), y, radius * std::sin(a)};
}

// Crops are the spheres on screen, a few dozen pixels across at most: 8 stacks of 16 slices keep the
// outline round there at under half the triangles of 12 by 20. The rings next to the poles are fans (the
// other half of each quad there would have no area).
Mesh sphere() {
  constexpr int kStacks = 8;
  constexpr int kSlices = 16;
  Mesh mesh;
  auto point = [](int stack, int slice) {
    const float polar = kPi * static_cast<float>(stack) / kStacks;
    const Vec3 ring = on_circle(slice, kSlices, std::sin(polar), std::cos(polar));
    return MeshVertex{ring * 0.5f, ring};
  };
  for (int stack = 0; stack < kStacks; ++stack) {
    for (int slice = 0; slice < kSlices; ++slice) {
      const MeshVertex a = point(stack, slice), b = point(stack, slice + 1);
      const MeshVertex c = point(stack + 1, slice + 1), d = point(stack + 1, slice);
      if (stack != 0) add_triangle(mesh, a, b, c);
      if (stack != kStacks - 1) add_triangle(mesh, a, c, d);
    }
  }
  return mesh;
}

// A cylinder, or a cone when the top radius is 0, with its caps.
Mesh tube(float top_radius) {
  constexpr int kSlices = 16;
  const float slope = 0.5f - top_radius;  // radial drop over the unit height, for the side normals
  Mesh mesh;
  for (int slice = 0; slice < kSlices; ++slice) {
    const Vec3 b0 = on_circle(slice, kSlices, 0.5f, -0.5f), b1 = on_circle(slice + 1, kSlices, 0.5f, -0.5f);
    const Vec3 t0 = on_circle(slice, kSlices, top_radius, 0.5f);
    const Vec3 t1 = on_circle(slice + 1, kSlices, top_radius, 0.5f);
    const Vec3 n0 = glm::normalize(on_circle(slice, kSlices, 1.0f, slope));
    const Vec3 n1 = glm::normalize(on_circle(slice + 1, kSlices, 1.0f, slope));
    add_triangle(mesh, {b0, n0}, {b1, n1}, {t1, n1});
    if (top_radius > 0.0f) {
      add_triangle(mesh, {b0, n0}, {t1, n1}, {t0, n0});
      add_triangle(mesh, {{0.0f, 0.5f, 0.0f}, kWorldUp}, {t1, kWorldUp}, {t0, kWorldUp});
    }
    add_triangle(mesh, {{0.0f, -0.5f, 0.0f}, -kWorldUp}, {b0, -kWorldUp}, {b1, -kWorldUp});
  }
  return mesh;
}

constexpr std::size_t kPrimitives = 5;

const Model& model_of(std::size_t kind) {
  const Model& model = models().at(kind - kPrimitives);
  // The names are listed twice (the constant array the game's checks use, and the makers); they must
  // agree, or a template would get another mesh than it names.
  if (model.name != kMeshNames.at(kind)) throw std::logic_error("meshes: models out of order");
  return model;
}

Mesh make(std::size_t kind) {
  switch (kind) {
    case 0:
      return box();
    case 1:
      return tube(0.5f);
    case 2:
      return sphere();
    case 3:
      return tube(0.0f);
    case 4:
      return plane();
    default:
      return model_of(kind).make();
  }
}

// Corners are merged only when every bit matches, so the merged mesh draws exactly the same triangles.
struct Bits {
  bool operator()(const MeshVertex& a, const MeshVertex& b) const {
    return std::memcmp(&a, &b, sizeof(MeshVertex)) < 0;
  }
};

// Closed parts first, so that a batch draws each member in two spans: culled, then not.
IndexedMesh merge(const Mesh& triangles) {
  IndexedMesh out;
  std::map<MeshVertex, std::uint32_t, Bits> seen;
  out.indices.reserve(triangles.size());
  const std::vector<bool> closed = closed_triangles(triangles);
  for (const bool closed_pass : {true, false}) {
    for (std::size_t t = 0; t < closed.size(); ++t) {
      if (closed[t] != closed_pass) continue;
      for (std::size_t c = 3 * t; c < 3 * t + 3; ++c) {
        const auto [it, fresh] =
            seen.try_emplace(triangles[c], static_cast<std::uint32_t>(out.vertices.size()));
        if (fresh) out.vertices.push_back(triangles[c]);
        out.indices.push_back(it->second);
      }
    }
    if (closed_pass) out.closed = static_cast<std::uint32_t>(out.indices.size());
  }
  return out;
}

}  // namespace

std::size_t mesh_kind(std::string_view name) {
  std::size_t kind = 0;
  while (kind < kMeshKinds && kMeshNames[kind] != name) ++kind;
  return kind;
}

const std::vector<MeshVertex>& mesh_triangles(std::size_t kind) {
  static const std::array<Mesh, kMeshKinds> meshes = [] {
    std::array<Mesh, kMeshKinds> made;
    for (std::size_t i = 0; i < kMeshKinds; ++i) made[i] = make(i);
    return made;
  }();
  return meshes.at(kind);
}

const IndexedMesh& mesh_indexed(std::size_t kind) {
  static const std::array<IndexedMesh, kMeshKinds> meshes = [] {
    std::array<IndexedMesh, kMeshKinds> made;
    for (std::size_t i = 0; i < kMeshKinds; ++i) made[i] = merge(mesh_triangles(i));
    return made;
  }();
  return meshes.at(kind);
}

bool mesh_is_shadow(std::size_t kind) {
  return kind >= kPrimitives && model_of(kind).shadow;
}

float mesh_radius(std::size_t kind) {
  static const std::array<float, kMeshKinds> radii = [] {
    std::array<float, kMeshKinds> made{};
    for (std::size_t i = 0; i < kMeshKinds; ++i)
      for (const MeshVertex& v : mesh_triangles(i)) made[i] = std::max(made[i], glm::length(v.position));
    return made;
  }();
  return radii.at(kind);
}

}  // namespace fh::render
