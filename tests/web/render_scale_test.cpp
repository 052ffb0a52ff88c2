// The browser's drawing density follows the frames' pace: slow frames draw fewer pixels, down to a floor;
// calm ones try more again, and a try that misses is taken back and tried later, so it does not flap.
#include "render_scale.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace fh {
namespace {

constexpr double kPeriod = 1.0 / 60.0;
constexpr double kFloor = 0.5;

// Feeds `windows` whole windows of frames of `seconds` each; the density asked of it after every frame.
double run(RenderScale& scale, double ceiling, int windows, double seconds) {
  double density = scale.density(ceiling);
  for (int w = 0; w < windows; ++w) {
    for (std::size_t f = 0; f < RenderScale::kWindow; ++f) {
      scale.frame(seconds);
      density = scale.density(ceiling);
    }
  }
  return density;
}

TEST(RenderScale, KeepsTheDevicesRatioWhileFramesKeepTheirPace) {
  for (const double ratio : {1.0, 2.0, 3.0}) {
    RenderScale scale(kPeriod, kFloor);
    EXPECT_DOUBLE_EQ(run(scale, ratio, 40, kPeriod), ratio) << ratio;
  }
}

TEST(RenderScale, SlowFramesLowerItInStepsDownToTheFloor) {
  RenderScale scale(kPeriod, kFloor);
  const double first = run(scale, 3.0, 1, 2.0 * kPeriod);
  EXPECT_LT(first, 3.0);
  EXPECT_GE(first, 3.0 * 0.5);  // one window moves it by at most half
  EXPECT_LT(run(scale, 3.0, 1, 2.0 * kPeriod), first);
  EXPECT_DOUBLE_EQ(run(scale, 3.0, 20, 2.0 * kPeriod), kFloor);
}

TEST(RenderScale, OneHitchInAWindowIsNotASlowPace) {
  RenderScale scale(kPeriod, kFloor);
  scale.density(2.0);
  scale.frame(0.2);  // a level loading
  EXPECT_DOUBLE_EQ(run(scale, 2.0, 1, kPeriod), 2.0);
}

TEST(RenderScale, CalmFramesRaiseItAgainUpToTheDevicesRatio) {
  RenderScale scale(kPeriod, kFloor);
  const double low = run(scale, 2.0, 20, 2.0 * kPeriod);
  ASSERT_DOUBLE_EQ(low, kFloor);
  const double after_a_while = run(scale, 2.0, 8, kPeriod);
  EXPECT_GT(after_a_while, low);
  EXPECT_DOUBLE_EQ(run(scale, 2.0, 400, kPeriod), 2.0);
}

// Frames that keep their pace at one density and miss it at the next step up (a machine that holds 60
// at 0.8): each try up is taken back, each next try waits longer, and the density never goes below
// where it holds.
TEST(RenderScale, AStepUpThatMissesIsTakenBackAndTriedLessOften) {
  RenderScale scale(kPeriod, kFloor);
  double density = run(scale, 1.0, 20, 2.0 * kPeriod);
  const double holds = 0.8;
  int changes = 0;
  int first_half = 0;
  for (int w = 0; w < 600; ++w) {
    const double seconds = density > holds ? 1.3 * kPeriod : kPeriod;
    const double next = run(scale, 1.0, 1, seconds);
    if (next != density) {
      ++changes;
      if (w < 300) ++first_half;
    }
    density = next;
  }
  EXPECT_GT(changes, 0);
  EXPECT_LT(changes - first_half, first_half);  // tries thin out
  EXPECT_LT(changes, 40);
  EXPECT_GE(scale.density(1.0), kFloor);
}

TEST(RenderScale, FramesBeforeAHiddenPageDoNotCountAfterIt) {
  RenderScale scale(kPeriod, kFloor);
  scale.density(1.0);
  for (int f = 0; f < 20; ++f) scale.frame(0.1);  // slow, then the page is hidden mid-window
  scale.restart();
  EXPECT_DOUBLE_EQ(run(scale, 1.0, 1, kPeriod), 1.0);
}

}  // namespace
}  // namespace fh
