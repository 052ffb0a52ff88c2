/*
 * Turns swept grids, flat pieces and boxes into one growing list of triangles for the built-in
 * meshes. A shape works out its corners in its own space, placed() carries them through `at`, and
 * corner_triangle() drops slivers and appends the rest. `at` is read as each part is added, so
 * callers set it before a part and reset it afterwards; triangles already stored don't move.
 */
#include "mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/matrix.hpp>

#include "closed_parts.h"

namespace fh::render {

// Normals go through the inverse transpose, so they stay perpendicular under uneven scales. They
// may arrive at any length, since they are normalised here; a zero one becomes kWorldUp rather
// than a division by zero.
MeshVertex MeshBuilder::placed(Vec3 position, Vec3 normal, Colour colour) const {
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(at)));
  const Vec3 n = normals * normal;
  const float length = glm::length(n);
  return {Vec3(at * glm::vec4(position, 1.0f)), length > 0.0f ? n / length : kWorldUp, colour};
}

void MeshBuilder::corner_triangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  // Pinched grid rows (a pole, a tip) give slivers of no area: they would draw nothing.
  if (glm::length(glm::cross(b.position - a.position, c.position - a.position)) < 1e-5f) return;
  triangles_.push_back(a);
  // A mirroring `at`, such as the wheel's y scale of -1, reverses the winding but leaves normals
  // pointing out, so two corners trade places to keep both in agreement.
  const bool mirrored = mirrors(at);
  triangles_.push_back(mirrored ? c : b);
  triangles_.push_back(mirrored ? b : c);
}

// Needs at least one column and one row, as both are divisors. The front is the side that dv x du
// points to: with u along x and v along z, that is +y.
void MeshBuilder::surface(const Surface& point, int columns, int rows, bool closed, const Paint& paint) {
  const int width = columns + 1, height = rows + 1;
  std::vector<Vec3> points, normals(static_cast<std::size_t>(width * height), Vec3(0.0f));
  points.reserve(normals.size());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      points.push_back(point(static_cast<float>(c) / columns, static_cast<float>(r) / rows));
  const auto index = [&](int c, int r) { return static_cast<std::size_t>(r * width + c); };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Vec3 a = points[index(c, r)], b = points[index(c + 1, r)];
      const Vec3 d = points[index(c, r + 1)], e = points[index(c + 1, r + 1)];
      // Area-weighted, across both diagonals so a quad with one pinched edge still counts, and turned
      // the way the faces below are wound.
      const Vec3 n = glm::cross(d - b, e - a);
      for (const std::size_t i : {index(c, r), index(c + 1, r), index(c, r + 1), index(c + 1, r + 1)})
        normals[i] += n;
    }
  }
  // The first and last columns hold the same points but each gathered only the faces on its own
  // side; sharing the sum hides the seam.
  if (closed)
    for (int r = 0; r < height; ++r) {
      const Vec3 seam = normals[index(0, r)] + normals[index(columns, r)];
      normals[index(0, r)] = normals[index(columns, r)] = seam;
    }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Sampling at the centre keeps paints that cut v into bands off the band edges: with 8 rows,
      // row 3 gives v * 8 = 3.5, which truncates to 3.
      const Colour colour =
          paint((static_cast<float>(c) + 0.5f) / columns, (static_cast<float>(r) + 0.5f) / rows);
      const auto v = [&](int cc, int rr) {
        return placed(points[index(cc, rr)], normals[index(cc, rr)], colour);
      };
      corner_triangle(v(c, r), v(c, r + 1), v(c + 1, r + 1));
      corner_triangle(v(c, r), v(c + 1, r + 1), v(c + 1, r));
    }
  }
}

// Needs two or more profile points. Bottom first makes the faces point outward.
void MeshBuilder::lathe(const std::vector<Vec2>& profile, int slices, const Paint& paint) {
  const auto rows = static_cast<int>(profile.size()) - 1;
  surface(
      [&](float u, float v) {
        const float along = v * static_cast<float>(rows);
        // At v = 1 with six points, `along` is 5; the clamp picks segment 4 with weight 1, the
        // last point, instead of reading past the end.
        const auto i = std::min(static_cast<int>(along), rows - 1);
        const Vec2 p = glm::mix(profile[static_cast<std::size_t>(i)],
                                profile[static_cast<std::size_t>(i) + 1], along - static_cast<float>(i));
        const float a = glm::two_pi<float>() * u;
        return Vec3(p.x * std::cos(a), p.y, p.x * std::sin(a));
      },
      slices, rows, true, paint);
}

void MeshBuilder::corners(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  corner_triangle(placed(a.position, a.normal, a.colour), placed(b.position, b.normal, b.colour),
                  placed(c.position, c.normal, c.colour));
}

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, Colour colour) {
  const Vec3 n = glm::cross(b - a, c - a);
  corner_triangle(placed(a, n, colour), placed(b, n, colour), placed(c, n, colour));
}

// Split along a-c, each half with its own normal, so a bent quad shows a crease there.
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Colour colour) {
  triangle(a, b, c, colour);
  triangle(a, c, d, colour);
}

void MeshBuilder::box(Vec3 centre, Vec3 size, Colour colour) {
  const Vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      Vec3 n(0.0f), u(0.0f), v(0.0f);
      n[axis] = side * h[axis];
      // Taking the axes in cyclic order makes u x v point along +axis, hence the reversed order
      // for the negative side.
      u[(axis + 1) % 3] = h[(axis + 1) % 3];
      v[(axis + 2) % 3] = h[(axis + 2) % 3];
      const Vec3 c = centre + n;
      // Wound so the normal points out on both sides.
      if (side > 0)
        quad(c - u - v, c + u - v, c + u + v, c - u + v, colour);
      else
        quad(c - u - v, c - u + v, c + u + v, c + u - v, colour);
    }
  }
}

// `along` and `across` must not be parallel, or `up` has no direction. A negative droop lifts the
// tip.
void MeshBuilder::leaf(Vec3 base, Vec3 along, Vec3 across, float droop, Colour colour) {
  const Vec3 up = glm::normalize(glm::cross(across, along));
  const Vec3 middle = base + along * 0.5f + up * (droop * 0.2f);
  const Vec3 tip = base + along - up * droop;
  const Vec3 left = middle - across * 0.5f, right = middle + across * 0.5f;
  // Two halves at a slight fold along the middle rib, so the light tells them apart.
  const Vec3 rib = middle + up * 0.02f;
  triangle(base, right, rib, colour);
  triangle(rib, right, tip, colour);
  triangle(base, rib, left, colour);
  triangle(rib, tip, left, colour);
}

}  // namespace fh::render
