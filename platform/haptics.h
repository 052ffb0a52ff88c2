#pragma once
// Haptic pulses: the short taps a phone gives under the player's thumb. A World service,
// world.service<Haptics>(). Every pulse is recorded with its game time; when SDL's game controller
// subsystem is up and a pad is open, the pad rumbles too. The service never initialises SDL itself.

#include <vector>

namespace fh {

class World;

enum class HapticKind { Light, Medium };

struct HapticPulse {
  HapticKind kind = HapticKind::Light;
  /// world.clock().time() at the pulse.
  double time = 0.0;
};

class Haptics {
 public:
  explicit Haptics(World& world) : world_(world) {}

  /// One pulse now: recorded, and rumbled on every open game controller.
  void pulse(HapticKind kind);
  /// Every pulse so far, oldest first.
  const std::vector<HapticPulse>& pulses() const { return pulses_; }
  /// Pulses that reached at least one game controller.
  int rumbles() const { return rumbles_; }

 private:
  World& world_;
  std::vector<HapticPulse> pulses_;
  int rumbles_ = 0;
};

}  // namespace fh
