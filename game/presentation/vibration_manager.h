#pragma once
// Two-pulse haptic patterns: light–light per item sold, light–medium per plant cut. A pattern keeps the
// manager busy for two waits; requests meanwhile are dropped, though each replaces the wait.

#include "platform/haptics.h"
#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class VibrationManager : public Behaviour, public SingleInstance<VibrationManager> {
 public:
  /// Two light pulses 0.05 s apart, when vibration is on.
  void PlayLight();
  /// A light then a medium pulse `delay` seconds apart, when vibration is on.
  void PlayHaptics(float delay);

 protected:
  void on_created() override;

 private:
  /// The wait of the pattern started most recently; a running pattern waits on whatever it holds.
  float delay = 0.0f;
  bool isPlayingHaptics = false;

  Routine Pattern(float wait, HapticKind second);
  /// One pulse, unless vibration is off at this moment.
  void Pulse(HapticKind kind);
};

}  // namespace fh::game
