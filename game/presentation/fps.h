#pragma once
// Frame-rate readouts on two labels: the rate of the last frame, written every 0.2 s of game time, and
// the rate averaged over a period of `m_refreshTime` seconds, written at the end of each period. Both
// follow game time: at time scale 0 they stand still.

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {

/// A number as the readouts write it: the shortest text that reads back as the same float, without an
/// exponent for ordinary magnitudes and without a trailing ".0" (50 -> "50", 49.5 -> "49.5",
/// 1/3 -> "0.33333334"). An exponent comes in below 10^-4 ("1E-05"), and from 10^7 up when the whole
/// part has more digits than the shortest text has significant ones ("1E+07", but "16777216").
/// Infinities are "Infinity" and "-Infinity" (the readout's font has no infinity sign), NaN is "NaN".
std::string float_text(float value);

class Fps : public Behaviour {
 public:
  /// The rate of the last frame.
  Ref<Label> fps2;
  /// The rate averaged over the last period.
  Ref<Label> fps1;

 private:
  int m_frameCounter = 0;
  float m_timeCounter = 0.0f;
  float m_lastFramerate = 0.0f;

 public:
  /// The averaging period in seconds of game time.
  float m_refreshTime = 0.5f;

 protected:
  void on_first_frame() override;
  void on_frame() override;

 private:
  Routine ShowFrameRate();
};

}  // namespace fh::game
