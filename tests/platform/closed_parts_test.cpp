// Closed parts, whose back faces the renderer culls: every mesh kind's triangles marked closed make
// surfaces with no open edge, wound outward, however they were placed; what is open (leaves, planes,
// tubes without caps) is never marked. All headless: meshes are data.

#include "platform/render/closed_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/render.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/meshes.h"
#include "platform/scene.h"

namespace fh {
namespace {

using render::IndexedMesh;
using render::kMeshKinds;
using render::kMeshNames;

// Six times the volume the triangles enclose, positive when they turn outward.
double signed_volume(const std::vector<Vec3>& corners) {
  double volume = 0.0;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
    volume += glm::dot(corners[i], glm::cross(corners[i + 1], corners[i + 2]));
  return volume;
}

// Directed edges whose way back is not run by exactly one triangle, or that more than one runs.
int open_edges(const std::vector<Vec3>& corners) {
  using Point = std::tuple<long, long, long>;
  const auto point = [](Vec3 p) {
    return Point{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
  };
  std::map<std::pair<Point, Point>, int> edges;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
    for (std::size_t c = 0; c < 3; ++c) ++edges[{point(corners[i + c]), point(corners[i + (c + 1) % 3])}];
  int open = 0;
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) ++open;
  }
  return open;
}

// The corners of a kind's indexed triangles in its closed parts, or in the rest.
std::vector<Vec3> corners_of(const IndexedMesh& mesh, bool closed) {
  std::vector<Vec3> out;
  const std::size_t first = closed ? 0 : mesh.closed, end = closed ? mesh.closed : mesh.indices.size();
  for (std::size_t i = first; i < end; ++i) out.push_back(mesh.vertices[mesh.indices[i]].position);
  return out;
}

TEST(ClosedParts, EveryKindHasItsClosedPartsFirstAndEachPartInOrder) {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    SCOPED_TRACE(std::string(kMeshNames[kind]));
    const std::vector<MeshVertex>& triangles = render::mesh_triangles(kind);
    const std::vector<bool> closed = render::closed_triangles(triangles);
    std::vector<Vec3> expected;
    for (const bool pass : {true, false})
      for (std::size_t t = 0; t < closed.size(); ++t)
        if (closed[t] == pass)
          for (std::size_t c = 3 * t; c < 3 * t + 3; ++c) expected.push_back(triangles[c].position);
    const IndexedMesh& mesh = render::mesh_indexed(kind);
    std::vector<Vec3> indexed = corners_of(mesh, true);
    EXPECT_EQ(indexed.size(), 3 * static_cast<std::size_t>(std::count(closed.begin(), closed.end(), true)));
    for (const Vec3 v : corners_of(mesh, false)) indexed.push_back(v);
    EXPECT_EQ(indexed, expected);
  }
}

TEST(ClosedParts, WhatIsMarkedClosedHasNoOpenEdgeAndTurnsOutward) {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    SCOPED_TRACE(std::string(kMeshNames[kind]));
    const std::vector<Vec3> closed = corners_of(render::mesh_indexed(kind), true);
    EXPECT_EQ(open_edges(closed), 0);
    if (!closed.empty()) {
      EXPECT_GT(signed_volume(closed), 0.0);
    }
  }
}

TEST(ClosedParts, SolidsAreWhollyClosedAndThinPartsOpen) {
  struct Case {
    const char* mesh;
    bool closed;  // wholly closed, or with no closed triangle at all
  };
  const Case cases[] = {
      {"box", true},   {"cylinder", true}, {"sphere", true}, {"cone", true},
      {"fence", true}, {"arrow", true},    {"plane", false}, {"corn plant", false},
      {"tree", false}, {"meadow", false},  {"water", false}, {"shadow", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    const IndexedMesh& mesh = render::mesh_indexed(render::mesh_kind(c.mesh));
    EXPECT_EQ(mesh.closed, c.closed ? mesh.indices.size() : 0u);
  }
  // Crops and the harvester mix both: their bodies closed, their leaves and stems open.
  for (const char* mixed :
       {"strawberry", "strawberry plant", "pumpkin", "pumpkin plant", "carrot", "wheel", "hull", "cab"}) {
    SCOPED_TRACE(mixed);
    const IndexedMesh& mesh = render::mesh_indexed(render::mesh_kind(mixed));
    EXPECT_FALSE(corners_of(mesh, true).empty());
    EXPECT_FALSE(corners_of(mesh, false).empty());
  }
}

TEST(ClosedParts, AMirroredPlacementStaysWoundOutward) {
  // Each mirror of one axis, and of all three; a lathe with caps is closed too.
  const Vec3 mirrors[] = {
      {-1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}};
  for (const Vec3 mirror : mirrors) {
    SCOPED_TRACE(mirror.x + 2.0f * mirror.y + 4.0f * mirror.z);
    render::MeshBuilder b;
    b.at = glm::scale(glm::translate(glm::mat4(1.0f), {0.1f, 0.2f, 0.3f}), mirror);
    b.box({0.1f, 0.0f, 0.0f}, {0.2f, 0.3f, 0.4f}, render::tinted());
    b.lathe({{0.0f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {0.0f, 0.2f}}, 8,
            [](float, float) { return render::tinted(); });
    const std::vector<MeshVertex> triangles = b.take();
    const std::vector<bool> closed = render::closed_triangles(triangles);
    ASSERT_EQ(closed.size() * 3, triangles.size());
    for (std::size_t t = 0; t < closed.size(); ++t) EXPECT_TRUE(closed[t]) << "triangle " << t;
    std::vector<Vec3> corners;
    for (const MeshVertex& v : triangles) corners.push_back(v.position);
    EXPECT_GT(signed_volume(corners), 0.0);
  }
}

TEST(ClosedParts, ALeafAndAnInwardPartAreLeftOpen) {
  render::MeshBuilder leaf;
  leaf.leaf({0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.2f, 0.0f, 0.0f}, 0.1f, render::tinted());
  for (const bool closed : render::closed_triangles(leaf.take())) EXPECT_FALSE(closed);

  // A box turned inside out (every triangle's corners the other way round) shows its inside.
  render::MeshBuilder b;
  b.box({}, Vec3(1.0f), render::tinted());
  std::vector<MeshVertex> inside_out = b.take();
  for (std::size_t i = 0; i < inside_out.size(); i += 3) std::swap(inside_out[i + 1], inside_out[i + 2]);
  for (const bool closed : render::closed_triangles(inside_out)) EXPECT_FALSE(closed);
}

TEST(ClosedParts, AMirroredMemberOfABatchStaysWoundOutward) {
  World world;
  Object& field = world.create("Field");
  std::vector<Object*> boxes;
  for (const Vec3 scale : {Vec3(1.0f), Vec3(-1.0f, 1.0f, 1.0f), Vec3(2.0f, -0.5f, 1.0f)}) {
    Object& box = world.create("Box", &field.transform());
    box.transform().set_local_scale(scale);
    box.set_static(true);
    box.add<MeshRenderer>().mesh = "box";
    boxes.push_back(&box);
  }
  ASSERT_EQ(world.service<StaticBatches>().combine(field, boxes), 3);
  const StaticBatch& batch = *world.service<StaticBatches>().batches().at(0);
  const StaticBatch::Geometry geometry = batch.geometry();
  for (const StaticBatch::Member& member : batch.members()) {
    SCOPED_TRACE(member.renderer->object().transform().local_scale().x);
    std::vector<Vec3> corners;
    for (std::uint32_t i = member.first; i < member.first + member.count; ++i)
      corners.push_back(geometry.vertices[geometry.indices[i]].position);
    EXPECT_EQ(open_edges(corners), 0);
    EXPECT_GT(signed_volume(corners), 0.0);
  }
}

}  // namespace
}  // namespace fh
