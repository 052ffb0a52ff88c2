// Culling against the camera's view: the frustum's planes from a real camera, the balls that hold an
// instance or a batch, and the draw list thinned to what may be seen. All headless.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/render.h"
#include "platform/render/draw_list.h"
#include "platform/render/meshes.h"
#include "platform/scene.h"

namespace fh::render {
namespace {

// A camera at the origin looking along +z, 90 degrees each way on a square view, seeing from 1 to 100:
// at depth d the view is d units either side of the axis.
glm::mat4 square_view(World& world) {
  auto& camera = world.create("Eye").add<Camera>();
  camera.field_of_view = 90.0f;
  camera.near_plane = 1.0f;
  camera.far_plane = 100.0f;
  return camera.view_projection(1.0f);
}

TEST(FrustumCulling, KeepsWhatMayBeSeenAndDropsWhatIsWhollyOutsideOnePlane) {
  World world;
  const Frustum frustum(square_view(world));
  struct Case {
    std::string what;
    Vec3 centre;
    float radius;
    bool seen;
  };
  // A ball straddles a side plane while its centre is less than its radius outside it; the side planes
  // at depth 10 lean 45 degrees, so 1.5 units beyond the edge is about 1.06 units from the plane.
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, 1, true},
      {"ahead, tiny", {3, -4, 50}, 0.01f, true},
      {"past the left side", {-15, 0, 10}, 1, false},
      {"past the right side", {15, 0, 10}, 1, false},
      {"below", {0, -15, 10}, 1, false},
      {"above", {0, 15, 10}, 1, false},
      {"behind the eye", {0, 0, -5}, 1, false},
      {"between the eye and the near plane", {0, 0, -0.5f}, 1, false},
      {"beyond the far plane", {0, 0, 102}, 1, false},
      {"just past the left side by less than its size", {-10.5f, 0, 10}, 1, true},
      {"just past the right side by less than its size", {10.5f, 0, 10}, 1, true},
      {"just below, by less than its size", {0, -10.5f, 10}, 1, true},
      {"just above, by less than its size", {0, 10.5f, 10}, 1, true},
      {"across the near plane", {0, 0, 0.5f}, 1, true},
      {"across the far plane", {0, 0, 100.5f}, 1, true},
      {"the edge by 1.5, radius 1", {-11.5f, 0, 10}, 1, false},
      {"the edge by 1.5, radius 1.2", {-11.5f, 0, 10}, 1.2f, true},
      {"holding the whole view", {0, 0, -50}, 500, true},
      {"centred on the eye, reaching the near plane", {0, 0, 0}, 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(frustum.sees({c.centre, c.radius}), c.seen) << c.what;
}

TEST(FrustumCulling, FollowsTheCameraAndTheAspectRatio) {
  World world;
  auto& camera = world.create("Eye").add<Camera>();
  camera.field_of_view = 90.0f;
  camera.near_plane = 1.0f;
  camera.far_plane = 100.0f;
  camera.transform().set_position({100, 0, 0});
  camera.transform().set_rotation(look_rotation(Vec3(-1, 0, 0)));  // looking back at the origin
  // Twice as wide as high: 20 units either side across at depth 10, 10 up and down.
  const Frustum wide(camera.view_projection(2.0f));
  EXPECT_TRUE(wide.sees({{90, 0, 0}, 0.5f})) << "ahead of it";
  EXPECT_FALSE(wide.sees({{110, 0, 0}, 0.5f})) << "behind it";
  EXPECT_TRUE(wide.sees({{90, 0, 15}, 0.5f})) << "inside the wide sides";
  EXPECT_FALSE(wide.sees({{90, 15, 0}, 0.5f})) << "outside the short sides";
  EXPECT_FALSE(wide.sees({{90, 0, 25}, 0.5f})) << "outside the wide sides";
}

// Every corner of every mesh kind, drawn with the matrix, must lie in the ball instance_bounds gives.
void expect_holds(const glm::mat4& model, const std::string& what) {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    const Bounds ball = instance_bounds(model, mesh_radius(kind));
    for (const MeshVertex& v : mesh_triangles(kind)) {
      const Vec3 at(model * glm::vec4(v.position, 1.0f));
      EXPECT_LE(glm::length(at - ball.centre), ball.radius * 1.0001f + 1e-5f)
          << what << ", " << kMeshNames[kind] << " corner " << v.position.x << "," << v.position.y << ","
          << v.position.z;
    }
  }
}

TEST(FrustumCulling, AnInstancesBallHoldsItsMeshWhateverItsMatrix) {
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), Vec3(3, -2, 7));
  const glm::mat4 turned = glm::rotate(moved, 0.7f, glm::normalize(Vec3(1, 2, 3)));
  const glm::mat4 stretched = glm::scale(turned, Vec3(0.2f, 5.0f, 1.0f));
  // A turned child under a parent scaled unevenly: the axes are no longer square to each other.
  const glm::mat4 sheared =
      glm::scale(moved, Vec3(4.0f, 0.25f, 1.0f)) * glm::rotate(glm::mat4(1.0f), 0.8f, Vec3(0, 0, 1));
  const glm::mat4 mirrored = glm::scale(turned, Vec3(-1.0f, 2.0f, 2.0f));
  expect_holds(glm::mat4(1.0f), "identity");
  expect_holds(moved, "moved");
  expect_holds(turned, "turned");
  expect_holds(stretched, "stretched");
  expect_holds(sheared, "sheared");
  expect_holds(mirrored, "mirrored");

  // And no bigger than it has to be where the axes are square.
  const Bounds ball = instance_bounds(glm::scale(turned, Vec3(3.0f)), mesh_radius(2));
  EXPECT_NEAR(ball.radius, 1.5f, 1e-4f) << "a sphere of diameter 1 scaled by 3";
  EXPECT_NEAR(ball.centre.x, 3.0f, 1e-5f);
  EXPECT_NEAR(ball.centre.z, 7.0f, 1e-5f);
}

TEST(FrustumCulling, MeshRadiiAreTheirFarthestCorners) {
  EXPECT_NEAR(mesh_radius(mesh_kind("box")), 0.8660254f, 1e-5f);
  EXPECT_NEAR(mesh_radius(mesh_kind("sphere")), 0.5f, 1e-5f);
  EXPECT_NEAR(mesh_radius(mesh_kind("cylinder")), 0.7071068f, 1e-5f);
  EXPECT_NEAR(mesh_radius(mesh_kind("cone")), 0.7071068f, 1e-5f);
  EXPECT_NEAR(mesh_radius(mesh_kind("plane")), 0.7071068f, 1e-5f);
}

TEST(FrustumCulling, ABatchsBallHoldsAllItsVertices) {
  std::vector<MeshVertex> vertices;
  for (const MeshVertex& v : mesh_triangles(mesh_kind("cone")))
    for (const Vec3 offset : {Vec3(-40, 0, 3), Vec3(12, 1, 80), Vec3(0, 5, -9)})
      vertices.push_back({v.position * 2.0f + offset, v.normal});
  const Bounds ball = bounds_of(vertices);
  for (const MeshVertex& v : vertices)
    EXPECT_LE(glm::length(v.position - ball.centre), ball.radius * 1.0001f);
  EXPECT_LT(ball.radius, 70.0f) << "about the spread of the points, not from the origin";
  EXPECT_EQ(bounds_of({}).radius, 0.0f);
}

TEST(FrustumCulling, CullKeepsTheSeenInstancesInOrder) {
  World world;
  const Frustum frustum(square_view(world));
  DrawList list;
  const auto at = [](Vec3 where, float red) {
    Instance instance;
    instance.model = glm::translate(glm::mat4(1.0f), where);
    instance.normal_matrix = glm::mat3(1.0f);
    instance.colour = Colour(red, 0, 0, 1);
    return instance;
  };
  const std::size_t sphere = mesh_kind("sphere"), box = mesh_kind("box");
  list.instances[sphere] = {at({0, 0, 10}, 0.1f), at({0, 0, -10}, 0.2f), at({9, 0, 10}, 0.3f),
                            at({40, 0, 10}, 0.4f), at({-10.3f, 0, 10}, 0.5f)};
  list.instances[box] = {at({0, 50, 10}, 0.6f)};
  EXPECT_EQ(cull(list, frustum), 3);
  ASSERT_EQ(list.instances[sphere].size(), 3U);
  EXPECT_FLOAT_EQ(list.instances[sphere][0].colour.r, 0.1f);
  EXPECT_FLOAT_EQ(list.instances[sphere][1].colour.r, 0.3f);
  EXPECT_FLOAT_EQ(list.instances[sphere][2].colour.r, 0.5f) << "a sphere straddling the left side stays";
  EXPECT_TRUE(list.instances[box].empty());
  EXPECT_EQ(list.draw_calls(), 1);
}

TEST(FrustumCulling, HoldsOnlyBallsWhollyInside) {
  World world;
  const Frustum frustum(square_view(world));
  EXPECT_TRUE(frustum.holds({{0, 0, 10}, 1}));
  EXPECT_FALSE(frustum.holds({{-9.5f, 0, 10}, 1})) << "reaching over the left side";
  EXPECT_FALSE(frustum.holds({{0, 0, 1.5f}, 1})) << "reaching over the near plane";
  EXPECT_FALSE(frustum.holds({{0, 0, 99.5f}, 1})) << "reaching over the far plane";
  EXPECT_FALSE(frustum.holds({{0, 0, -10}, 1})) << "behind the eye";
}

// A row of five spheres across x at depth 10, combined into one batch; the middle one switched off.
TEST(FrustumCulling, ABatchAcrossTheEdgeDrawsOnlyTheMembersInView) {
  World world;
  const Frustum frustum(square_view(world));
  Object& root = world.create("Field");
  std::vector<Object*> plants;
  for (float x : {-30.0f, -10.6f, 0.0f, 5.0f, 30.0f}) {
    Object& plant = world.create("Plant", &root.transform());
    plant.transform().set_local_position({x, 0, 10});
    plant.set_static(true);
    auto& mesh = plant.add<MeshRenderer>();
    mesh.mesh = "sphere";
    plants.push_back(&plant);
  }
  ASSERT_EQ(world.service<StaticBatches>().combine(root, plants), 5);
  const StaticBatch& batch = *world.service<StaticBatches>().batches().at(0);
  const std::vector<Bounds> members = member_bounds(batch);
  ASSERT_EQ(members.size(), 5U);
  EXPECT_NEAR(members[0].centre.x, -30.0f, 1e-4f);
  EXPECT_NEAR(members[0].radius, 0.5f, 1e-4f);
  EXPECT_NEAR(members[3].centre.x, 5.0f, 1e-4f);

  EXPECT_TRUE(frustum.sees(batch.bounds()));
  EXPECT_FALSE(frustum.holds(batch.bounds()));
  const std::uint32_t span = batch.members()[0].count;
  std::vector<StaticBatch::Range> seen;
  seen_ranges(batch, members, frustum, seen);
  EXPECT_EQ(seen, (std::vector<StaticBatch::Range>{{span, 3 * span}})) << "the three in view, merged";

  plants[2]->set_active(false);
  seen_ranges(batch, members, frustum, seen);
  EXPECT_EQ(seen, (std::vector<StaticBatch::Range>{{span, span}, {3 * span, span}})) << "not the one cut";
}

TEST(FrustumCulling, NoMeshHasTrianglesWithoutArea) {
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    const auto& mesh = mesh_triangles(kind);
    ASSERT_EQ(mesh.size() % 3, 0U);
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
      const float area = glm::length(
          glm::cross(mesh[i + 1].position - mesh[i].position, mesh[i + 2].position - mesh[i].position));
      EXPECT_GT(area, 1e-5f) << kMeshNames[kind] << " triangle " << i / 3;
    }
  }
}

}  // namespace
}  // namespace fh::render
