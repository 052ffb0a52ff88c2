// The alternative drive: moves the transform itself once per physics step, with no body.

#include <gtest/gtest.h>

#include "game/harvester/harvester_controller2.h"
#include "platform/ui.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

struct Rig {
  World world;
  HarvesterController2* drive = nullptr;
  Joystick* stick = nullptr;

  Rig() {
    Object& pad = world.create("Joystick");
    pad.add<Image>();
    world.create("Background", &pad.transform()).add<Rect>();
    world.create("Handle", &pad.transform().child(0)).add<Rect>();
    stick = &pad.add<Joystick>();
    drive = &world.create("Harvester").add<HarvesterController2>();
    drive->joystick = stick;
    drive->forwardSpeed = 0.25f;
    drive->rotationSpeed = 4.0f;
  }
};

TEST(HarvesterController2, MovesOncePerStepWithoutTimeScalingAndOnlyPastItsOwnBand) {
  struct Case {
    Vec2 stick;
    float perStep;  // forward travel in one 0.02 s step
  };
  // m = 0.3² = 0.09 sits below this drive's 0.1 band; m = 0.35² = 0.1225 is past it.
  for (const Case c : {Case{{0, 1}, 0.5f}, Case{{0, 0.35f}, 0.1225f * 0.25f * 2.0f}, Case{{0, 0.3f}, 0.0f}}) {
    Rig rig;
    rig.stick->set_axis_input(c.stick);
    rig.world.step(0.02);
    EXPECT_NEAR(rig.drive->transform().position().z, c.perStep, 1e-5f) << c.stick.y;
  }
}

TEST(HarvesterController2, TurnsTowardTheStickUntilItFacesIt) {
  Rig rig;
  rig.stick->set_axis_input({1, 0});
  rig.world.step(0.02);
  const float firstTurn = rig.drive->transform().forward().x;
  EXPECT_GT(firstTurn, 0.0f);
  for (int i = 0; i < 200; ++i) rig.world.step(0.02);
  EXPECT_NEAR(rig.drive->transform().forward().x, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace fh::game
