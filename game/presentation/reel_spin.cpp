#include "game/presentation/reel_spin.h"

#include <algorithm>

namespace fh::game {
namespace {

// World units from the reel's axle to its bats.
constexpr float kReelRadius = 0.34f;
// A frame's move longer than this is a carry or a reset, not driving: the reel turns only this far.
constexpr float kMostRoll = 1.0f;

}  // namespace

const Register<ReelSpin> reel_spin_type("ReelSpin", [](auto& f) { f.required("reel", &ReelSpin::reel); });

void ReelSpin::on_first_frame() {
  last_ = transform().position();
}

void ReelSpin::on_frame() {
  const Vec3 now = transform().position();
  const float along = std::clamp(dot(now - last_, transform().forward()), -kMostRoll, kMostRoll);
  last_ = now;
  if (!reel || along == 0.0f) return;
  // Bats come over the top toward the cutter as the harvester goes forward.
  reel->rotate(kWorldRight, degrees(along / kReelRadius), Space::Self);
}

}  // namespace fh::game
