// Transforms: local and world poses through a hierarchy, re-parenting, axes and turning.

#include <gtest/gtest.h>

#include "platform/scene.h"

namespace fh {
namespace {

void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void expect_same_rotation(Quat a, Quat b) {
  // A quaternion and its negative stand for the same turn, so their dot product may be 1 or -1;
  // the absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

struct Rig {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // references below are made by calling into the world.
  World world;
  Object& parent = world.create("Parent");
  Object& child = world.create("Child", &parent.transform());
  Rig() {
    parent.transform().set_position({10, 0, 0});
    parent.transform().set_rotation(euler({0, 90, 0}));
    parent.transform().set_local_scale({2, 2, 2});
    child.transform().set_local_position({0, 0, 1});
  }
};

TEST(Transform, WorldPoseComposesThroughTheParent) {
  Rig rig;
  Transform& t = rig.child.transform();
  // One unit ahead of a parent turned to face +x and scaled twice: two units along +x.
  expect_near(t.position(), {12, 0, 0});
  expect_same_rotation(t.rotation(), euler({0, 90, 0}));
  expect_near(t.lossy_scale(), {2, 2, 2});
  expect_near(t.forward(), {1, 0, 0});
  // A quarter turn about y carries forward from +z to +x, and so right from +x to -z.
  expect_near(t.right(), {0, 0, -1});
  expect_near(t.up(), {0, 1, 0});

  t.set_position({10, 4, 0});
  // Relative to the parent at {10, 0, 0} the point is {0, 4, 0}. The turn about y leaves it alone,
  // and the parent's scale of 2 halves it to {0, 2, 0}.
  expect_near(t.local_position(), {0, 2, 0});
  t.set_rotation(kIdentity);
  // To face the world's way under a parent turned by 90 degrees, the child has to turn back by 90.
  expect_same_rotation(t.local_rotation(), euler({0, -90, 0}));

  rig.parent.transform().set_position({0, 0, 0});
  expect_near(t.position(), {0, 4, 0});  // a parent's move carries its children
}

TEST(Transform, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep world pose" : "keep local pose");
    Rig rig;
    Object& loose = rig.world.create("Loose");
    loose.transform().set_position({1, 2, 3});
    loose.transform().set_rotation(euler({0, 30, 0}));
    loose.transform().set_parent(&rig.parent.transform(), keep);
    EXPECT_EQ(loose.transform().parent(), &rig.parent.transform());
    if (keep) {
      expect_near(loose.transform().position(), {1, 2, 3});
      expect_same_rotation(loose.transform().rotation(), euler({0, 30, 0}));
      // Keeping the world scale at 1 under a parent scaled by 2 means the local scale has to
      // change to make up for it.
      expect_near(loose.transform().lossy_scale(), {1, 1, 1});
    } else {
      expect_near(loose.transform().local_position(), {1, 2, 3});
      // The kept numbers now count in the parent's space: {1, 2, 3} doubles to {2, 4, 6}, turns to
      // {6, 4, -2} and moves by 10 along x to {16, 4, -2}.
      expect_near(loose.transform().position(), rig.parent.transform().transform_point({1, 2, 3}));
    }
  }
}

TEST(Transform, ChildrenAreOrderedAndFoundByIndexAndPath) {
  World world;
  Object& root = world.create("Root");
  Object& a = world.create("A", &root.transform());
  Object& b = world.create("B", &root.transform());
  Object& leaf = world.create("Leaf", &b.transform());
  ASSERT_EQ(root.transform().child_count(), 2u);
  EXPECT_EQ(&root.transform().child(0), &a.transform());
  EXPECT_EQ(&root.transform().child(1), &b.transform());
  EXPECT_EQ(b.transform().sibling_index(), 1u);
  EXPECT_EQ(root.transform().find("B/Leaf"), &leaf.transform());
  EXPECT_EQ(root.transform().find(""), &root.transform());
  EXPECT_EQ(root.transform().find("B/Nope"), nullptr);
  EXPECT_THROW(root.transform().child(2), std::out_of_range);

  // A re-parent puts the child last, even under the same parent.
  a.transform().set_parent(&root.transform());
  // A was first; taking it out and adding it at the end moves B up to index 0, so a sibling index
  // does not survive a re-parent.
  EXPECT_EQ(&root.transform().child(0), &b.transform());
  EXPECT_EQ(&root.transform().child(1), &a.transform());
  // The leaf sits below the root, so this would close the hierarchy into a loop; it is refused
  // with an exception.
  EXPECT_THROW(root.transform().set_parent(&leaf.transform()), std::logic_error);
}

TEST(Transform, RotateTurnsAboutItsOwnAxisOrTheWorlds) {
  World world;
  Transform& wheel = world.create("Wheel").transform();
  wheel.set_rotation(euler({0, 90, 0}));
  wheel.rotate({1, 0, 0}, 20.0f);  // about its own x, which points along world -z now
  // A turn about the transform's own axis multiplies on the right of its rotation, and one about a
  // world axis, as with the turret below, on the left. Swapping the two gives a different pose.
  expect_same_rotation(wheel.rotation(), euler({0, 90, 0}) * angle_axis(20, {1, 0, 0}));
  // The axis being turned about stays where it was, so right still points along -z.
  expect_near(wheel.right(), {0, 0, -1});

  Transform& turret = world.create("Turret").transform();
  turret.set_rotation(euler({90, 0, 0}));
  turret.rotate({0, 1, 0}, 90.0f, Space::World);
  expect_same_rotation(turret.rotation(), angle_axis(90, {0, 1, 0}) * euler({90, 0, 0}));
}

TEST(Transform, EulerAnglesInDegreesAndTranslateInOwnAxes) {
  World world;
  Transform& t = world.create("T").transform();
  t.set_euler_angles({0, 90, 0});
  expect_near(t.euler_angles(), {0, 90, 0});
  expect_near(t.forward(), {1, 0, 0});
  t.translate({0, 0, 2});
  // Forward is +x after the quarter turn, so two units along its own z end up on world x. The same
  // step in world space below adds to z instead.
  expect_near(t.position(), {2, 0, 0});
  t.translate({0, 0, 2}, Space::World);
  expect_near(t.position(), {2, 0, 2});
  t.set_local_euler_angles({-90, 0, 0});
  expect_near(t.forward(), {0, 1, 0});  // a negative turn about x tilts forward up
}

}  // namespace
}  // namespace fh
