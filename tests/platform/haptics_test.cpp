// Haptic pulses recorded with their kind and game time; with SDL's game controllers never started by a
// test, nothing rumbles.

#include "platform/haptics.h"

#include <gtest/gtest.h>

#include "platform/world.h"

namespace fh {
namespace {

TEST(Haptics, RecordsEveryPulseWithItsKindAndGameTime) {
  World world;
  Haptics& haptics = world.service<Haptics>();
  haptics.pulse(HapticKind::Light);  // before the first frame: time 0
  for (int i = 0; i < 6; ++i) world.step(1.0 / 60);
  haptics.pulse(HapticKind::Medium);
  haptics.pulse(HapticKind::Light);
  world.clock().set_time_scale(0.0f);
  world.step(1.0 / 60);
  haptics.pulse(HapticKind::Medium);  // game time stands still, and so do the pulses' times

  const std::vector<std::pair<HapticKind, double>> expected = {{HapticKind::Light, 0.0},
                                                               {HapticKind::Medium, 0.1},
                                                               {HapticKind::Light, 0.1},
                                                               {HapticKind::Medium, 0.1}};
  ASSERT_EQ(haptics.pulses().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(haptics.pulses()[i].kind, expected[i].first);
    EXPECT_NEAR(haptics.pulses()[i].time, expected[i].second, 1e-6);
  }
  EXPECT_EQ(haptics.rumbles(), 0) << "no game controller subsystem, so no pad to rumble";
}

TEST(Haptics, EachWorldHasItsOwnRecord) {
  World first;
  first.service<Haptics>().pulse(HapticKind::Light);
  World second;
  EXPECT_TRUE(second.service<Haptics>().pulses().empty());
  EXPECT_EQ(first.service<Haptics>().pulses().size(), 1u);
}

}  // namespace
}  // namespace fh
