#include "platform/clock.h"

#include <cmath>

namespace fh {

void Clock::begin_frame(double real_seconds) {
  ++frame_count_;
  unscaled_delta_ = static_cast<float>(real_seconds);
  unscaled_time_ += real_seconds;
  const double scaled = real_seconds * time_scale_;
  delta_ = static_cast<float>(scaled);
  time_ += scaled;
  fixed_debt_ += scaled;
}

int Clock::take_fixed_steps() {
  const int cap = static_cast<int>(kMaxFixedCatchUp / kFixedStep + kEpsilon);
  int steps = 0;
  while (fixed_debt_ + kEpsilon >= kFixedStep && steps < cap) {
    fixed_debt_ -= kFixedStep;
    ++steps;
  }
  // A long hitch is not replayed step by step: what lies past the cap is forgotten.
  if (fixed_debt_ + kEpsilon >= kFixedStep) fixed_debt_ = std::fmod(fixed_debt_, double{kFixedStep});
  if (fixed_debt_ < 0.0) fixed_debt_ = 0.0;
  return steps;
}

}  // namespace fh
