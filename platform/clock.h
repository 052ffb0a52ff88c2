#pragma once
// Game time. The frame count is the source of truth; scaled time is the sum of every frame's delta.

#include <cstdint>

namespace fh {

class Clock {
 public:
  /// Seconds of scaled time per fixed step.
  static constexpr float kFixedStep = 0.02f;
  /// One frame runs at most enough fixed steps to cover this much time; the rest is dropped.
  static constexpr double kMaxFixedCatchUp = 0.3333;
  /// Slack for comparing accumulated time with a due time: sums of 1/60 must land on 0.5 exactly.
  static constexpr double kEpsilon = 1e-7;

  /// The frame's scaled time in seconds; the fixed step while fixed-step hooks and physics run.
  float delta() const { return in_fixed_step_ ? kFixedStep : delta_; }
  /// The frame's real time in seconds, whatever the time scale.
  float unscaled_delta() const { return unscaled_delta_; }
  /// Scaled seconds since the world's first frame, as of the current frame.
  double time() const { return time_; }
  /// Real seconds since the world's first frame.
  double unscaled_time() const { return unscaled_time_; }
  float fixed_step() const { return kFixedStep; }
  bool in_fixed_step() const { return in_fixed_step_; }

  /// 1 is real time; 0 stops fixed steps, waits of seconds, delayed calls and tweens. Never negative.
  float time_scale() const { return time_scale_; }
  void set_time_scale(float scale) { time_scale_ = scale > 0.0f ? scale : 0.0f; }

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
  double time_ = 0.0;
  double unscaled_time_ = 0.0;
  double fixed_debt_ = 0.0;
  float time_scale_ = 1.0f;
  int target_frame_rate_ = -1;
  std::uint64_t frame_count_ = 0;
  bool in_fixed_step_ = false;
};

}  // namespace fh
