#pragma once

#include <cstddef>
#include <vector>

namespace fh {

/// How many pixels the browser's canvas draws per CSS pixel, lowered while frames miss their pace and
/// raised again once they keep it, as phone games do. The canvas's CSS size never changes, so the layout
/// and where a finger lands stay the same; only the picture is drawn coarser and stretched.
///
/// A browser gives no reliable time for the GPU's share of a frame, so headroom is found by trying: after
/// a calm while one step up is tried, and a step that then misses its pace is taken back and the next try
/// waits twice as long. So the density settles instead of flapping between two levels.
class RenderScale {
 public:
  /// `frame_period` is the frame time to keep (seconds); `floor` the fewest pixels per CSS pixel.
  RenderScale(double frame_period, double floor);

  /// The time between the starts of two paced frames, in seconds.
  void frame(double seconds);
  /// The next frame's time says nothing of its drawing (the page was hidden): the window starts afresh.
  void restart();
  /// Pixels per CSS pixel to draw at: at most `ceiling`, the device's pixel ratio.
  double density(double ceiling);

  /// Frames measured together before the density moves.
  static constexpr std::size_t kWindow = 30;

 private:
  void judge(double mean);

  double period_;
  double floor_;
  double ceiling_ = 0.0;
  double density_ = 0.0;  // 0 until the first ceiling is known: then the device's own
  std::vector<double> times_;
  int calm_windows_ = 0;
  int calm_needed_;
  bool just_raised_ = false;
};

}  // namespace fh
