// Driving the harvester with the joystick, on the real game scene: the dead bands, the speed along the
// heading, turning toward the stick, the wheels, and the move into a stand with the stick taken away.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "game/flow/references.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// One physics step per call: a frame of exactly the fixed step.
constexpr double kStep = 0.02;

struct Drive {
  std::unique_ptr<World> world = test::game_world();
  HarvesterManager* harvester = nullptr;
  HarvesterController* controller = nullptr;
  Joystick* stick = nullptr;

  Drive() {
    world->step(kStep);
    harvester = HarvesterManager::Instance();
    controller = harvester->harvesterController.get();
    stick = References::Instance()->joystick.get();
  }
  void push(Vec2 axis) { stick->set_axis_input(axis); }
  void steps(int n) { test::step_frames(*world, n, kStep); }
  Transform& body() { return harvester->transform(); }
  Quat wheel() { return controller->rotationObjects[0]->local_rotation(); }
};

TEST(Drive, AnUntouchedStickLeavesTheHarvesterKinematicAndStill) {
  Drive d;
  const Vec3 position = d.body().position();
  const Quat heading = d.body().rotation();
  const Quat wheel = d.wheel();
  d.steps(10);
  EXPECT_TRUE(d.controller->rb->is_kinematic());
  EXPECT_EQ(d.body().position(), position);
  EXPECT_EQ(d.body().rotation(), heading);
  EXPECT_EQ(d.wheel(), wheel);
}

TEST(Drive, BetweenTheTwoBandsItTurnsOnTheSpot) {
  Drive d;
  const Vec3 position = d.body().position();
  // m = 0.3² = 0.09: past 0.01, not past 0.15. The stick points right.
  d.push({0.3f, 0.0f});
  d.steps(30);
  EXPECT_TRUE(d.controller->rb->is_kinematic());
  EXPECT_EQ(d.body().position(), position);
  EXPECT_GT(d.body().forward().x, 0.2f) << "it turned toward the stick";
}

TEST(Drive, FullStickAheadDrivesAtTwiceTheSpeedAndTurnsTheWheels) {
  Drive d;
  d.push({0.0f, 1.0f});  // the harvester already faces +z
  const Quat wheel = d.wheel();
  const Vec3 start = d.body().position();
  d.steps(1);
  EXPECT_FALSE(d.controller->rb->is_kinematic());
  const Vec3 expected = Vec3(0, 0, 2.0f * d.controller->forwardSpeed);
  const Vec3 v = d.controller->rb->velocity();
  EXPECT_NEAR(v.x, expected.x, 1e-4f);
  EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  EXPECT_NEAR(v.z, expected.z, 1e-3f);
  // 1000 degrees a second at full stick: 20 degrees in a 0.02 s step.
  const float turned = glm::degrees(glm::angle(glm::inverse(wheel) * d.wheel()));
  EXPECT_NEAR(turned, 20.0f, 0.01f);
  d.steps(49);
  EXPECT_NEAR(d.body().position().z - start.z, 2.0f * d.controller->forwardSpeed * 1.0f, 0.05f)
      << "a second of driving";
}

TEST(Drive, AtARightAngleItStartsNearPointFiveNineAndSpeedsUpAsItTurns) {
  Drive d;
  // Out on the field: driving right along the deck would run into the harvester shop's zone.
  d.body().set_position({-10.0f, 5.12f, 20.0f});
  d.push({1.0f, 0.0f});
  d.steps(1);
  const float first = glm::length(d.controller->rb->velocity()) / d.controller->forwardSpeed;
  EXPECT_GT(first, 2.0f - std::sqrt(2.0f) - 0.01f);
  EXPECT_LT(first, 0.9f);
  d.steps(100);
  const float later = glm::length(d.controller->rb->velocity()) / d.controller->forwardSpeed;
  EXPECT_NEAR(later, 2.0f, 0.01f);
  EXPECT_NEAR(d.body().forward().x, 1.0f, 1e-3f);
}

TEST(Drive, StickStraightUpEndsLevelFacingWorldForward) {
  Drive d;
  d.body().set_rotation(euler({0, 120, 0}));
  d.push({0.0f, 1.0f});
  d.steps(200);
  const Vec3 f = d.body().forward();
  EXPECT_NEAR(f.z, 1.0f, 1e-3f);
  EXPECT_NEAR(f.y, 0.0f, 1e-6f);
  EXPECT_NEAR(d.body().up().y, 1.0f, 1e-3f);
}

TEST(Drive, ASpeedChangeTakesEffectAtTheNextStepAfterGetSpeed) {
  Drive d;
  d.push({0.0f, 1.0f});
  d.steps(1);
  const float before = d.controller->rb->velocity().z;
  d.world->prefs().set_float("HarvestermovementSpeed", d.controller->forwardSpeed + 0.5f);
  d.steps(1);
  EXPECT_NEAR(d.controller->rb->velocity().z, before, 1e-3f) << "old speed until GetSpeed";
  d.controller->GetSpeed();
  d.steps(1);
  EXPECT_NEAR(d.controller->rb->velocity().z, before + 1.0f, 1e-3f);
}

TEST(Drive, MoveIntoAStandEndsOnItLockedAndTheMoveOutFreesTheStick) {
  Drive d;
  // A stand of its own, away from the shop zones, whose entries would take over the harvester.
  Transform& stand = d.world->create("Stand").transform();
  stand.set_position_and_rotation({8.0f, 5.12f, -4.78f}, euler({0, 200, 0}));
  GameplayCamera::Instance()->follow = false;
  d.push({0.0f, 1.0f});

  d.controller->start_routine(d.controller->MoveHarvesterRoutine(&stand, true));
  EXPECT_TRUE(d.controller->isCoroutineRunning);
  test::step_frames(*d.world, 40);
  EXPECT_FALSE(d.controller->isCoroutineRunning);
  EXPECT_EQ(d.body().position(), stand.local_position());
  EXPECT_NEAR(std::abs(glm::dot(d.body().rotation(), stand.rotation())), 1.0f, 1e-5f);
  EXPECT_FALSE(d.controller->joystick) << "locked: the stick stays away";
  EXPECT_FALSE(d.stick->object().get<Image>()->enabled());
  EXPECT_FALSE(d.stick->transform().child(0).object().active_self());
  test::step_frames(*d.world, 5);
  EXPECT_TRUE(d.controller->rb->is_kinematic());
  EXPECT_EQ(d.body().position(), stand.local_position()) << "a locked harvester does not drive";

  d.push({0.0f, 0.0f});  // the player lets go while the shop is open
  Transform& exit = d.world->create("Exit").transform();
  exit.set_position({10, 5.12f, -8});
  d.controller->start_routine(d.controller->MoveHarvesterRoutine(&exit, false));
  test::step_frames(*d.world, 40);
  EXPECT_EQ(d.body().position(), exit.local_position());
  EXPECT_EQ(d.controller->joystick.get(), d.stick);
  EXPECT_TRUE(d.stick->object().get<Image>()->enabled());
  EXPECT_TRUE(GameplayCamera::Instance()->follow);
}

TEST(Drive, ASecondMoveWhileOneRunsChangesNothing) {
  Drive d;
  Transform& stand = d.world->create("Stand").transform();
  stand.set_position({5, 5.12f, 0});
  Transform& other = d.world->create("Other").transform();
  other.set_position({-40, 5.12f, 30});
  d.controller->start_routine(d.controller->MoveHarvesterRoutine(&stand, false));
  d.controller->start_routine(d.controller->MoveHarvesterRoutine(&other, true));
  test::step_frames(*d.world, 40);
  EXPECT_EQ(d.body().position(), stand.local_position());
  EXPECT_TRUE(d.controller->joystick) << "the refused locking move took nothing away";
}

}  // namespace
}  // namespace fh::game
