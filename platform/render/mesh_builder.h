#pragma once
// A small kit for making the built-in meshes out of parts: surfaces swept over a grid, flat pieces and
// boxes, each placed by a matrix and painted per face. Triangles of no area are left out as they come.

#include <functional>
#include <vector>

#include "platform/render.h"

namespace fh::render {

/// Paints that the renderer's colour tints (alpha 1) or leaves as they are (alpha 0).
inline Colour tinted(float shade = 1.0f) {
  return {shade, shade, shade, 1.0f};
}
inline Colour own(float r, float g, float b) {
  return {r, g, b, 0.0f};
}

class MeshBuilder {
 public:
  /// A point of a surface at (u, v), both 0..1.
  using Surface = std::function<Vec3(float u, float v)>;
  /// The paint of the face whose centre is at (u, v).
  using Paint = std::function<Colour(float u, float v)>;

  /// Where the next parts go: their points and normals pass through it.
  glm::mat4 at{1.0f};

  /// A grid of `columns` by `rows` quads over the surface, smooth shaded (each corner's normal is the
  /// average of its faces', u wrapping round when `closed`), each face painted at its centre.
  void surface(const Surface& point, int columns, int rows, bool closed, const Paint& paint);
  /// A surface of revolution about y through the profile's (radius, height) points, bottom first.
  void lathe(const std::vector<Vec2>& profile, int slices, const Paint& paint);
  /// A flat triangle, normal by its winding.
  void triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour);
  /// A flat quad a b c d.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour);
  /// A box about `centre`, flat shaded.
  void box(Vec3 centre, Vec3 size, Colour colour);
  /// A leaf: a flat diamond from `base` along `along`, `width` across, bent by `droop` at its tip.
  void leaf(Vec3 base, Vec3 along, Vec3 across, float droop, Colour colour);

  /// A triangle of corners given whole (a colour that changes across it), placed by `at`.
  void corners(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

  /// Every triangle so far, three corners each.
  std::vector<MeshVertex> take() { return std::move(triangles_); }

 private:
  void corner_triangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
  MeshVertex placed(Vec3 position, Vec3 normal, Colour colour) const;

  std::vector<MeshVertex> triangles_;
};

}  // namespace fh::render
