// RotationTest reads its rotation as Euler angles and sets it back, which must leave it as it was; the
// `test` marker can be put on an object and does nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/presentation/rotation_test.h"
#include "game/presentation/test.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// The largest difference between the two rotations' matrices: the same turn reads 0 whatever the sign
// of the quaternion.
float matrix_difference(Quat a, Quat b) {
  const glm::mat3 ma = glm::mat3_cast(a), mb = glm::mat3_cast(b);
  float worst = 0.0f;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) worst = std::max(worst, std::abs(ma[c][r] - mb[c][r]));
  return worst;
}

TEST(RotationTest, LeavesTheRotationAsItWas) {
  struct Case {
    std::string name;
    Vec3 angles;         // the object's own Euler angles
    Vec3 parent_angles;  // its parent's
  };
  const std::vector<Case> cases = {
      {"level", {0, 0, 0}, {0, 0, 0}},
      {"a yaw", {0, 135, 0}, {0, 0, 0}},
      {"every axis", {30, 200, 75}, {0, 0, 0}},
      {"pitched past a quarter turn", {120, 10, 20}, {0, 0, 0}},
      {"negative angles", {-45, -90, -170}, {0, 0, 0}},
      {"straight down (gimbal lock)", {90, 40, 25}, {0, 0, 0}},
      {"straight up (gimbal lock)", {-90, 300, 0}, {0, 0, 0}},
      {"a hair off straight down", {89.99f, 10, 50}, {0, 0, 0}},
      {"under a turned parent", {10, 20, 30}, {-35, 160, 5}},
      {"gimbal lock under a turned parent", {90, 0, 0}, {0, 90, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& parent = world.create("Parent");
    parent.transform().set_euler_angles(c.parent_angles);
    parent.transform().set_position({3, 1, -2});
    Object& o = world.create("Turned", &parent.transform());
    o.transform().set_local_euler_angles(c.angles);
    o.transform().set_local_position({1, 2, 3});
    o.transform().set_local_scale({1, 2, 0.5f});
    const Quat before = o.transform().rotation();
    const Vec3 position = o.transform().position();
    o.add<RotationTest>();

    world.step(fh::test::kFrame);
    EXPECT_LT(matrix_difference(o.transform().rotation(), before), 2e-6f);
    EXPECT_NEAR(std::abs(glm::dot(o.transform().rotation(), before)), 1.0f, 1e-6f);
    EXPECT_LT(glm::distance(o.transform().position(), position), 1e-5f);
    EXPECT_EQ(o.transform().local_scale(), Vec3(1, 2, 0.5f));

    // Only on its first frame: a turn made afterwards stays.
    o.transform().rotate(kWorldUp, 17.0f);
    const Quat turned = o.transform().rotation();
    world.step(fh::test::kFrame);
    EXPECT_EQ(o.transform().rotation(), turned);
  }
}

TEST(TestMarker, CanBePutOnAnObjectFromAnAssetAndDoesNothing) {
  World world;
  const TypeInfo* info = Registry::global().find("test");
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->kind, TypeInfo::Kind::Component);
  EXPECT_TRUE(info->fields.empty());

  Object& o = world.create("Marked");
  o.transform().set_position({1, 2, 3});
  o.attach(info->make_component());
  ASSERT_NE(o.get<test>(), nullptr);
  fh::test::step_frames(world, 3);
  EXPECT_EQ(o.transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(o.components().size(), 1u);
  EXPECT_TRUE(o.get<test>()->active_and_enabled());
}

}  // namespace
}  // namespace fh::game
