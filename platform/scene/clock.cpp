#include "platform/clock.h"

#include <cmath>

namespace fh {

namespace {

// Far enough that no game reaches it, near enough that adding a frame or a delay cannot overflow.
constexpr Clock::Ticks kFarTicks = Clock::Ticks{1} << 62;
// A frame longer than a day is a clock gone wrong, not time that passed.
constexpr double kLongestFrame = 86400.0;

}  // namespace

Clock::Ticks Clock::to_ticks(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  if (std::isnan(ticks)) return 0;
  if (ticks >= static_cast<double>(kFarTicks)) return kFarTicks;
  if (ticks <= -static_cast<double>(kFarTicks)) return -kFarTicks;
  return static_cast<Ticks>(ticks);
}

void Clock::begin_frame(double real_seconds) {
  ++frame_count_;
  // A frame is never negative: a clock that stepped back counts as a frame of no time.
  unscaled_delta_ticks_ = real_seconds > 0.0 && real_seconds < kLongestFrame ? to_ticks(real_seconds) : 0;
  const float scale = time_scale();
  delta_ticks_ =
      scale == 1.0f ? unscaled_delta_ticks_ : to_ticks(to_seconds(unscaled_delta_ticks_) * double{scale});
  unscaled_ticks_ += unscaled_delta_ticks_;
  ticks_ += delta_ticks_;
  fixed_debt_ += delta_ticks_;
  // The frame's length in seconds is as it was measured; only the running sums are whole ticks.
  unscaled_delta_ = unscaled_delta_ticks_ > 0 ? static_cast<float>(real_seconds) : 0.0f;
  delta_ = unscaled_delta_ * scale;
}

int Clock::take_fixed_steps() {
  const Ticks owed = fixed_debt_ / kFixedStepTicks;
  // A long hitch is not replayed step by step: what lies past the cap is forgotten.
  fixed_debt_ %= kFixedStepTicks;
  return owed < kMaxFixedSteps ? static_cast<int>(owed) : kMaxFixedSteps;
}

}  // namespace fh
