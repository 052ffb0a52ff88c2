// The reel at the harvester's front turns with the ground it covers, on the real game scene: still while
// the harvester stands, turning as it drives, as far as it drives, and only a little when it is carried
// a long way at once (no more than a short roll).

#include "game/presentation/reel_spin.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/flow/references.h"
#include "game/harvester/harvester_manager.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

struct Reel {
  std::unique_ptr<World> world = test::started_game();
  Transform& harvester = HarvesterManager::Instance()->transform();
  Transform& reel = *harvester.object().get<ReelSpin>()->reel;

  // Degrees the reel turns about its axle over `frames` frames.
  float turned(int frames) {
    float degrees = 0.0f;
    for (int i = 0; i < frames; ++i) {
      const Quat before = reel.local_rotation();
      test::step_frames(*world, 1);
      degrees += glm::degrees(glm::angle(glm::inverse(before) * reel.local_rotation()));
    }
    return degrees;
  }
};

TEST(ReelSpin, StandsStillWithTheHarvesterAndTurnsWithTheGroundItCovers) {
  Reel r;
  EXPECT_EQ(r.turned(30), 0.0f) << "a standing harvester's reel";

  // Out on the field, clear of the shop zones, facing +z.
  r.harvester.set_position({0.0f, 5.12f, 10.0f});
  r.turned(1);  // the carry there is not driving
  References::Instance()->joystick->set_axis_input({0.0f, 1.0f});
  r.turned(10);  // up to speed
  const float from = r.harvester.position().z;
  const float degrees = r.turned(30);
  const float covered = r.harvester.position().z - from;
  ASSERT_GT(covered, 1.0f);
  // As far round as its bats, 0.34 from the axle, roll along what it covers.
  EXPECT_NEAR(glm::radians(degrees) * 0.34f, covered, 0.05f * covered);
}

TEST(ReelSpin, ALongCarryTurnsItNoMoreThanAShortRoll) {
  Reel r;
  r.turned(1);
  r.harvester.set_position(r.harvester.position() + Vec3(0.0f, 0.0f, 40.0f));
  EXPECT_LE(r.turned(1), glm::degrees(1.0f / 0.34f) + 0.01f);
}

}  // namespace
}  // namespace fh::game
