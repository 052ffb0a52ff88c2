#include "render_scale.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fh {
namespace {

// A window's frames miss their pace when they average this much over the period (under ~58 of 60 a
// second), and keep it when within this much of it.
constexpr double kSlow = 1.04;
constexpr double kCalm = 1.02;
// The longest frames of a window are left out of its mean: one hitch (a level loading) is not a pace.
constexpr std::size_t kLeftOut = 3;
// Calm windows before a step up is tried (a window is half a second at 60), doubled after a failed try.
constexpr int kFirstCalm = 4;
constexpr int kMostCalm = 128;
// A step up; a step down goes by what the last window needed, within these bounds.
constexpr double kRaise = 1.0 / 0.9;
constexpr double kLeastCut = 0.5;
constexpr double kMostCut = 0.9;

}  // namespace

RenderScale::RenderScale(double frame_period, double floor)
    : period_(frame_period), floor_(floor), calm_needed_(kFirstCalm) {
  times_.reserve(kWindow);
}

void RenderScale::frame(double seconds) {
  times_.push_back(seconds);
  if (times_.size() < kWindow) return;
  std::sort(times_.begin(), times_.end());
  const auto kept = times_.end() - static_cast<std::ptrdiff_t>(kLeftOut);
  const double mean = std::accumulate(times_.begin(), kept, 0.0) / static_cast<double>(kWindow - kLeftOut);
  times_.clear();
  judge(mean);
}

void RenderScale::judge(double mean) {
  if (density_ <= 0.0) return;  // nothing drawn yet
  const bool raised = just_raised_;
  just_raised_ = false;
  if (mean > period_ * kSlow) {
    calm_windows_ = 0;
    // A tried step that missed: back down, and the next try waits longer.
    if (raised) calm_needed_ = std::min(calm_needed_ * 2, kMostCalm);
    // Drawing cost goes with the pixels, so with the square of the density: cut by what this window needed.
    const double cut = std::clamp(std::sqrt(period_ / mean), kLeastCut, kMostCut);
    density_ = std::max(floor_, density_ * cut);
    return;
  }
  if (mean > period_ * kCalm || density_ >= ceiling_) {
    calm_windows_ = 0;
    return;
  }
  if (++calm_windows_ < calm_needed_) return;
  calm_windows_ = 0;
  density_ = std::min(ceiling_, density_ * kRaise);
  just_raised_ = true;
}

void RenderScale::restart() {
  times_.clear();
}

double RenderScale::density(double ceiling) {
  ceiling_ = std::max(ceiling, floor_);
  if (density_ <= 0.0) density_ = ceiling_;
  density_ = std::clamp(density_, floor_, ceiling_);
  return density_;
}

}  // namespace fh
