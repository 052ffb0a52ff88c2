#pragma once
// Game time, counted in whole ticks. Each frame adds its length as a whole number of ticks, and a frame of
// 1/60 s, the 1/50 s fixed step and the common delays are whole numbers of them, so time never drifts:
// thirty frames of 1/60 s are exactly half a second, after an hour as at the start, and a due time is
// reached on exactly the frame it falls on. Seconds are worked out from the ticks when asked for.

#include <cstdint>

namespace fh {

class Clock {
 public:
  using Ticks = std::int64_t;
  /// Ticks per second: divisible by 60, 50, 30, 25, 20... (166 ns a tick).
  static constexpr Ticks kTicksPerSecond = 6'000'000;
  /// Seconds of scaled time per fixed step.
  static constexpr float kFixedStep = 0.02f;
  static constexpr Ticks kFixedStepTicks = kTicksPerSecond / 50;
  /// One frame runs at most this many fixed steps (a third of a second); the rest is dropped.
  static constexpr int kMaxFixedSteps = 16;

  /// `seconds` as the nearest whole number of ticks, saturating beyond about 24,000 years either way
  /// (infinity is a time never reached); NaN is no time at all, so a wait of NaN seconds ends at once.
  static Ticks to_ticks(double seconds);
  static double to_seconds(Ticks ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }
  /// `seconds` to the nearest whole tick. A measured frame is given to the world so: its ticks (all a
  /// recording keeps) then say exactly what the frame was given, and its replay repeats it bit for bit.
  static double whole_ticks(double seconds) { return to_seconds(to_ticks(seconds)); }

  /// The frame's scaled time in seconds; the fixed step while fixed-step hooks and physics run.
  float delta() const { return in_fixed_step_ ? kFixedStep : delta_; }
  /// The frame's real time in seconds, whatever the time scale.
  float unscaled_delta() const { return unscaled_delta_; }
  /// The frame's scaled and real lengths in ticks.
  Ticks delta_ticks() const { return in_fixed_step_ ? kFixedStepTicks : delta_ticks_; }
  Ticks unscaled_delta_ticks() const { return unscaled_delta_ticks_; }
  /// Scaled time since the world's first frame, as of the current frame: ticks, and seconds.
  Ticks ticks() const { return ticks_; }
  double time() const { return to_seconds(ticks_); }
  /// Real time since the world's first frame.
  Ticks unscaled_ticks() const { return unscaled_ticks_; }
  double unscaled_time() const { return to_seconds(unscaled_ticks_); }
  /// The scaled (or real) tick `seconds` from now: a due time to compare ticks() with.
  Ticks after(double seconds) const { return ticks_ + to_ticks(seconds); }
  Ticks unscaled_after(double seconds) const { return unscaled_ticks_ + to_ticks(seconds); }
  float fixed_step() const { return kFixedStep; }
  bool in_fixed_step() const { return in_fixed_step_; }

  /// 1 is real time; 0 stops fixed steps, waits of seconds, delayed calls and tweens. Never negative.
  /// Reads 0 while the clock is held, whatever the scale set.
  float time_scale() const { return held_ ? 0.0f : time_scale_; }
  void set_time_scale(float scale) { time_scale_ = scale > 0.0f ? scale : 0.0f; }

  /// The player's pause holds time apart from the game's own scale, so that the game setting its scale
  /// meanwhile (a login screen closing, say) neither restarts time under the pause nor is undone by
  /// the resume.
  bool held() const { return held_; }
  void set_held(bool held) { held_ = held; }

  /// Frames per second the windowed loop is capped at; 0 or less means uncapped.
  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }

  /// Frames begun so far; the first frame is frame 1.
  std::uint64_t frame_count() const { return frame_count_; }

 private:
  friend class World;
  void begin_frame(double real_seconds);
  /// How many fixed steps this frame owes, after the catch-up limit.
  int take_fixed_steps();

  float delta_ = 0.0f;
  float unscaled_delta_ = 0.0f;
  Ticks delta_ticks_ = 0;
  Ticks unscaled_delta_ticks_ = 0;
  Ticks ticks_ = 0;
  Ticks unscaled_ticks_ = 0;
  Ticks fixed_debt_ = 0;
  float time_scale_ = 1.0f;
  int target_frame_rate_ = -1;
  std::uint64_t frame_count_ = 0;
  bool in_fixed_step_ = false;
  bool held_ = false;
};

}  // namespace fh
