#include "closed_parts.h"

#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

namespace fh::render {
namespace {

// Points by position alone: a part's sides meet at the same places with other normals and colours.
struct Point {
  long x, y, z;
  friend bool operator<(const Point& a, const Point& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  }
};

Point point_of(Vec3 p) {
  return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<bool> closed_triangles(const std::vector<MeshVertex>& triangles) {
  const std::size_t count = triangles.size() / 3;
  std::map<Point, std::uint32_t> points;
  std::vector<std::uint32_t> corner(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i)
    corner[i] = points.try_emplace(point_of(triangles[i].position), static_cast<std::uint32_t>(points.size()))
                    .first->second;

  // Each directed edge and the triangles running along it.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> edges;
  for (std::size_t t = 0; t < count; ++t)
    for (std::size_t c = 0; c < 3; ++c) edges[{corner[3 * t + c], corner[3 * t + (c + 1) % 3]}].push_back(t);

  // Parts: triangles joined across their edges, whichever way those run.
  std::vector<std::size_t> parent(count);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (const auto& [edge, along] : edges) {
    for (std::size_t t : along) parent[root(parent, t)] = root(parent, along.front());
    const auto back = edges.find({edge.second, edge.first});
    if (back != edges.end()) parent[root(parent, back->second.front())] = root(parent, along.front());
  }

  // A part is open where an edge has no partner running back along it, or more than one triangle on
  // either side (a fin, or two parts touching along a seam).
  std::vector<bool> open(count, false);
  for (const auto& [edge, along] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (along.size() != 1 || back == edges.end() || back->second.size() != 1)
      open[root(parent, along.front())] = true;
  }
  // Wound inward (a volume below zero) its back faces are the ones in view: left open too.
  std::vector<double> volume(count, 0.0);
  for (std::size_t t = 0; t < count; ++t) {
    const Vec3 a = triangles[3 * t].position, b = triangles[3 * t + 1].position,
               c = triangles[3 * t + 2].position;
    volume[root(parent, t)] += glm::dot(a, glm::cross(b, c));
  }

  std::vector<bool> closed(count);
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t part = root(parent, t);
    closed[t] = !open[part] && volume[part] > 0.0;
  }
  return closed;
}

bool mirrors(const glm::mat4& m) {
  return glm::determinant(glm::mat3(m)) < 0.0f;
}

}  // namespace fh::render
