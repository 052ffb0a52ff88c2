// Waits of scaled and of real seconds against a fixed frame time, at several time scales.

#include <gtest/gtest.h>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

enum class Kind { Scaled, Real };

class Waiter : public Behaviour {
 public:
  // Frames on which each step ran.
  std::vector<std::uint64_t> steps;

  Routine once(Kind kind, double seconds) {
    steps.push_back(world().clock().frame_count());
    if (kind == Kind::Scaled)
      co_await wait_seconds(seconds);
    else
      co_await wait_real_seconds(seconds);
    steps.push_back(world().clock().frame_count());
  }
  // A real wait, then a scaled one: each suspension is measured on its own clock.
  Routine real_then_scaled(double seconds) {
    steps.push_back(world().clock().frame_count());
    co_await wait_real_seconds(seconds);
    steps.push_back(world().clock().frame_count());
    co_await wait_seconds(seconds);
    steps.push_back(world().clock().frame_count());
  }
};

struct WaitCase {
  const char* name;
  Kind kind;
  float time_scale;
  double wait;
  std::vector<std::uint64_t> expected;  // frames of the steps within 20 frames of 0.1 s
};

class WaitClock : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitClock, ResumesOnTheFrameItsClockReachesTheDueTime) {
  const WaitCase& c = GetParam();
  World world;
  Waiter& waiter = world.create("Waiter").add<Waiter>();
  world.clock().set_time_scale(c.time_scale);
  world.step(0.1);  // started after frame 1, as from a hook of that frame
  waiter.start_routine(waiter.once(c.kind, c.wait));
  run_frames(world, 20, 0.1);
  EXPECT_EQ(waiter.steps, c.expected);
}

// Started at real time 0.1; frame n ends at real time 0.1 n and at scaled time 0.1 n times the scale.
const WaitCase kWaits[] = {
    {"ScaledAtScaleOne", Kind::Scaled, 1.0f, 0.3, {1, 4}},
    {"RealAtScaleOne", Kind::Real, 1.0f, 0.3, {1, 4}},
    {"ScaledAtScaleZeroNeverEnds", Kind::Scaled, 0.0f, 0.3, {1}},
    {"RealAtScaleZero", Kind::Real, 0.0f, 0.3, {1, 4}},
    // Scaled time 0.05 at the start, due at 0.35: frame 7.
    {"ScaledAtScaleHalfTakesTwiceAsLong", Kind::Scaled, 0.5f, 0.3, {1, 7}},
    {"RealAtScaleHalf", Kind::Real, 0.5f, 0.3, {1, 4}},
    {"RealWaitOfZeroStillYieldsAFrame", Kind::Real, 0.0f, 0.0, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Routine, WaitClock, testing::ValuesIn(kWaits),
                         [](const testing::TestParamInfo<WaitCase>& param) { return param.param.name; });

TEST(WaitClock, EachWaitOfOneRoutineKeepsItsOwnClock) {
  World world;
  Waiter& waiter = world.create("Waiter").add<Waiter>();
  world.clock().set_time_scale(0.0f);
  world.step(0.1);
  waiter.start_routine(waiter.real_then_scaled(0.3));
  run_frames(world, 10, 0.1);
  EXPECT_EQ(waiter.steps, (std::vector<std::uint64_t>{1, 4})) << "the scaled wait holds at time scale 0";
  world.clock().set_time_scale(1.0f);
  run_frames(world, 10, 0.1);
  // Game time stood at 0 until frame 11; the scaled wait, due at 0.3, ends with frame 14.
  EXPECT_EQ(waiter.steps, (std::vector<std::uint64_t>{1, 4, 14}));
}

}  // namespace
}  // namespace fh::test
