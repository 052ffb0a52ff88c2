// Game time in whole ticks: sums that never drift, due times met on the frame they fall on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/behaviour.h"
#include "platform/world.h"

namespace fh::test {
namespace {

class Alarm : public Behaviour {
 public:
  std::vector<std::uint64_t> rang;
  void Ring() { rang.push_back(world().clock().frame_count()); }
};

class FixedSteps : public Component {
 public:
  int count = 0;

 protected:
  void on_fixed_step() override { ++count; }
};

TEST(Clock, AnHourOfSixtiethsIsAnHourAndADelayLandsOnItsFrame) {
  // Summing 1/60 in doubles drifts by about a microsecond over an hour, more than any slack that
  // would still tell two frames of a fast display apart.
  World world;
  Alarm& alarm = world.create("alarm").add<Alarm>();
  constexpr std::uint64_t kHour = 60 * 60 * 60;
  for (std::uint64_t i = 0; i < kHour; ++i) world.step(1.0 / 60);
  EXPECT_EQ(world.clock().time(), 3600.0);
  EXPECT_EQ(world.clock().ticks(), 3600 * Clock::kTicksPerSecond);

  alarm.invoke("Ring", &Alarm::Ring, 0.5f);
  for (int i = 0; i < 31; ++i) world.step(1.0 / 60);
  EXPECT_EQ(alarm.rang, (std::vector<std::uint64_t>{kHour + 30}));
}

TEST(Clock, FixedStepsAreOwedInWholeSteps) {
  const struct {
    const char* name;
    double frame;
    int frames;
    std::vector<int> steps;  // fixed steps in each frame
  } cases[] = {
      {"sixtieths: five steps in six frames", 1.0 / 60, 6, {0, 1, 1, 1, 1, 1}},
      {"fiftieths: one a frame", 1.0 / 50, 4, {1, 1, 1, 1}},
      {"a hitch is capped at a third of a second", 2.0, 2, {16, 16}},
      {"a clock that went back is no time", -1.0, 2, {0, 0}},
      {"not a number is no time", std::numeric_limits<double>::quiet_NaN(), 2, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    FixedSteps& fixed = world.create("counter").add<FixedSteps>();
    std::vector<int> seen;
    for (int i = 0; i < c.frames; ++i) {
      const int before = fixed.count;
      world.step(c.frame);
      seen.push_back(fixed.count - before);
    }
    EXPECT_EQ(seen, c.steps);
  }
}

TEST(Clock, SecondsBecomeTheNearestTick) {
  EXPECT_EQ(Clock::to_ticks(1.0 / 60), Clock::kTicksPerSecond / 60);
  EXPECT_EQ(Clock::to_ticks(0.35f), Clock::kTicksPerSecond * 35 / 100) << "a float's 0.35 is still 0.35 s";
  EXPECT_EQ(Clock::to_ticks(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_GT(Clock::to_ticks(std::numeric_limits<double>::infinity()), Clock::to_ticks(1e9));
  EXPECT_LT(Clock::to_ticks(-std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace fh::test
