// The gameplay camera: exact following in the late step, and the 0.6 s move to a shop pose.

#include "game/presentation/gameplay_camera.h"

#include <gtest/gtest.h>

#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// A camera, a harvester and a shop pose, all root objects. The camera starts at (1, 2, 3), far
// from both the follow position (4, 21.12, -18) and the pose, so a camera that never moved would
// fail the position checks. Following is left for the tests to set up.
struct CameraRig {
  World world;
  GameplayCamera* camera = nullptr;
  Transform* harvester = nullptr;
  Transform* pose = nullptr;

  CameraRig() {
    Object& cam = world.create("Camera");
    cam.transform().set_position_and_rotation({1, 2, 3}, euler({50, 0, 0}));
    camera = &cam.add<GameplayCamera>();
    camera->offset = {0, 16, -12};
    harvester = &world.create("Harvester").transform();
    harvester->set_position({4, 5.12f, -6});
    pose = &world.create("Shop View").transform();
    pose->set_position_and_rotation({18, 10, -14}, euler({25, 10, 0}));
  }
};

void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Takes q and -q as equal, since both describe the same rotation.
void expect_same_rotation(Quat a, Quat b) {
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

// The harvester moves before the step and the camera must match it within that same step. The
// comparison is exact, so any smoothing or one-frame lag would fail. After the first frame the
// camera is at about (4.7, 21.12, -16.7).
TEST(GameplayCamera, FollowsExactlyAtTheOffsetWithoutTurning) {
  CameraRig rig;
  const Quat rotation = rig.camera->transform().rotation();
  rig.camera->targetHarvester = rig.harvester;
  rig.camera->follow = true;
  for (int frame = 0; frame < 5; ++frame) {
    rig.harvester->translate({0.7f, 0, 1.3f});
    rig.world.step(test::kFrame);
    EXPECT_EQ(rig.camera->transform().position(), rig.harvester->position() + rig.camera->offset);
    EXPECT_EQ(rig.camera->transform().rotation(), rotation);
  }
  rig.camera->follow = false;
  const Vec3 parked = rig.camera->transform().position();
  rig.harvester->translate({5, 0, 0});
  rig.world.step(test::kFrame);
  EXPECT_EQ(rig.camera->transform().position(), parked);
}

TEST(GameplayCamera, MoveEndsExactlyOnThePoseWhateverTheFrameTimes) {
  struct Case {
    double frame;
    int steps;  // frames until the move has ended, counting the start call as the first step
  };
  // The step count is 0.6 divided by the frame time, rounded up, plus one for the start call: 0.6
  // / 0.125 = 4.8 gives 5 + 1 = 6, and 0.6 / 0.25 = 2.4 gives 3 + 1 = 4. A frame of 2 s overshoots
  // the whole move and must still land on the pose, not beyond it.
  for (const Case c : {Case{0.125, 6}, Case{0.25, 4}, Case{0.6, 2}, Case{2.0, 2}}) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    CameraRig rig;
    rig.world.step(c.frame);  // the move starts inside play, where the delta is the frame's
    rig.camera->follow = true;
    const Vec3 start = rig.camera->transform().position();
    rig.camera->MoveCamera(rig.pose);
    EXPECT_FALSE(rig.camera->follow);
    EXPECT_TRUE(rig.camera->isCoroutineRunning);
    EXPECT_EQ(rig.camera->transform().position(), start) << "the first step is at the start pose";
    int steps = 1;
    // The cap makes a move that never ends fail the count below instead of hanging the test.
    while (rig.camera->isCoroutineRunning && steps < 100) {
      rig.world.step(c.frame);
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(rig.camera->transform().position(), rig.pose->local_position());
    expect_same_rotation(rig.camera->transform().rotation(), rig.pose->local_rotation());
    EXPECT_FALSE(rig.camera->follow);
    rig.world.step(c.frame);
    EXPECT_EQ(rig.camera->transform().position(), rig.pose->local_position()) << "parked until told";
  }
}

TEST(GameplayCamera, MovePassesThroughTheInterpolatedPose) {
  CameraRig rig;
  rig.world.step(0.15);
  const Vec3 start = rig.camera->transform().position();
  rig.camera->MoveCamera(rig.pose);
  rig.world.step(0.15);  // the second step: 0.15 of 0.6 elapsed
  // 0.15 / 0.6 = 0.25, so a quarter of the way from (1, 2, 3) to (18, 10, -14): (5.25, 4, -1.25).
  // The move is linear; easing would miss this point.
  expect_near(rig.camera->transform().position(), lerp(start, rig.pose->local_position(), 0.25f));
}

TEST(GameplayCamera, AMoveStartedDuringAnotherDoesNothing) {
  CameraRig rig;
  rig.camera->MoveCamera(rig.pose);
  Transform& other = rig.world.create("Other").transform();
  other.set_position({-50, 3, 9});
  rig.camera->follow = true;  // a second move must not even clear this
  rig.camera->MoveCamera(&other);
  EXPECT_TRUE(rig.camera->follow);
  // Following goes off again so that the first move alone drives the camera to its end.
  rig.camera->follow = false;
  for (int i = 0; i < 60; ++i) rig.world.step(test::kFrame);
  EXPECT_EQ(rig.camera->transform().position(), rig.pose->local_position());
}

TEST(GameplayCamera, PoseUnderAParentIsTakenByItsLocalValues) {
  CameraRig rig;
  Transform& stand = rig.world.create("Stand").transform();
  // The parent's offset sets the pose's world x 100 apart from its local x, so the final check can
  // tell which of the two the camera took.
  stand.set_position({100, 0, 0});
  rig.pose->set_parent(&stand, false);
  rig.camera->MoveCamera(rig.pose);
  for (int i = 0; i < 40; ++i) rig.world.step(test::kFrame);
  EXPECT_EQ(rig.camera->transform().position(), rig.pose->local_position());
}

// The way back has no animation: SetTargetBack turns following on, and one step later the camera
// is exactly at the offset. The move is left to finish first.
TEST(GameplayCamera, SetTargetBackSnapsToTheHarvesterInTheNextLateStep) {
  CameraRig rig;
  rig.camera->targetHarvester = rig.harvester;
  rig.camera->MoveCamera(rig.pose);
  for (int i = 0; i < 40; ++i) rig.world.step(test::kFrame);
  rig.camera->SetTargetBack();
  EXPECT_TRUE(rig.camera->follow);
  rig.world.step(test::kFrame);
  EXPECT_EQ(rig.camera->transform().position(), rig.harvester->position() + rig.camera->offset);
}

}  // namespace
}  // namespace fh::game
