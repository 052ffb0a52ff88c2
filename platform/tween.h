#pragma once
// Tweens: a transform's local position eased towards a target over game time. The world's Tweens
// service advances every running tween once a frame, in the systems' frame update (after the routines,
// before the late-frame hooks).
//
//   fh::jump_local(item.transform(), slot, 100, 1, 1.0f).on_complete([self] { if (self) self->Land(); });
//
// Timing: a tween reads its start value in its first update, not when it is made. A tween started
// before this frame's tween pass (from a frame hook, a routine, a delayed call, a fixed step, or between
// two steps) takes its first update in that pass and already moves by the whole frame's delta; one started
// later in the frame (late-frame or GUI hooks, destroyed hooks, a completion callback) takes its first
// update in the next frame's pass. Time is the clock's scaled delta; at time scale 0 the pass does not run
// at all, so nothing moves and nothing completes, not even tweens of zero duration. A duration of zero or
// less (or NaN) completes at the first update, at the end value.
//
// Several tweens may move one transform at once: an axis tween writes only its own axis, so tweens of x
// and z run side by side. A jump writes all three axes. A tween whose transform is gone (its Ref reads as
// none) is dropped without its callback and without touching the transform.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace fh {

class Transform;
class World;

/// How a tween's share of the way grows with its share of the time. The names are those asset files use.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack
};

template <>
struct EnumNames<Ease> {
  static constexpr std::string_view names[] = {"Linear",  "InQuad",    "OutQuad",    "InOutQuad",
                                               "InCubic", "OutCubic",  "InOutCubic", "InSine",
                                               "OutSine", "InOutSine", "InBack",     "OutBack"};
};

/// The eased share of the way at time share `t` (clamped to 0..1): exactly 0 at 0 and exactly 1 at 1; the
/// Back curves leave 0..1 in between (InBack dips below 0 first, OutBack overshoots 1 before settling).
float eased(Ease ease, float t);

class Tween;

/// A tween that may be kept past the line that started it: it knows when its tween has ended, even after
/// the tween's storage went to a newer tween. Valid for the life of the world the tween ran in.
class TweenHandle {
 public:
  TweenHandle() = default;
  /// Still running (not completed, killed or dropped).
  bool active() const;
  /// Stops the tween where it stands, without its completion callback; nothing when it has ended.
  void kill() const;

 private:
  friend class Tween;
  TweenHandle(Tween* tween, std::uint32_t generation) : tween_(tween), generation_(generation) {}
  Tween* tween_ = nullptr;
  std::uint32_t generation_ = 0;
};

/// One running tween. A `Tween&` is for chaining at the call site: it names this tween until the tween
/// ends (completes, is killed or is dropped); after that its storage goes to a later tween. Keep a
/// handle() to refer to it later.
class Tween {
 public:
  /// Runs `done` once when the tween completes (not when it is killed or dropped), right after it has
  /// set its end value. `done` may start new tweens, kill tweens, and destroy things.
  Tween& on_complete(std::function<void()> done);
  /// OutQuad unless set. Takes effect from the next update.
  Tween& ease(Ease ease);
  /// Stops the tween where it stands, without its completion callback. Nothing when it has ended.
  void kill();
  bool active() const { return state_ == State::Running; }
  TweenHandle handle() { return TweenHandle(this, generation_); }

 private:
  friend class Tweens;
  friend class TweenHandle;
  enum class State : std::uint8_t { Running, Ended };
  enum class Kind : std::uint8_t { Jump, Axis };
  Tween() = default;

  Ref<Transform> target_;
  std::function<void()> done_;
  Vec3 from_{0.0f};
  Vec3 to_{0.0f};  // an axis tween uses its own axis only
  float power_ = 0.0f;
  double duration_ = 0.0;
  Clock::Ticks elapsed_ = 0;
  int jumps_ = 0;
  int axis_ = 0;
  std::uint32_t generation_ = 0;
  Kind kind_ = Kind::Axis;
  Ease ease_ = Ease::OutQuad;
  State state_ = State::Ended;
  bool started_ = false;  // has read its start value
};

/// The world's tween scheduler: world.service<Tweens>(). The free functions below reach it through the
/// transform's world. Tween storage is kept and reused, so a frame of running tweens allocates nothing.
class Tweens : public System {
 public:
  /// Registers itself with world.add_system; ~Tweens removes itself.
  explicit Tweens(World& world);
  ~Tweens() override;

  /// See fh::jump_local.
  Tween& jump_local(Transform& t, Vec3 end, float power, int jumps, float duration);
  /// See fh::move_local_axis.
  Tween& move_local_axis(Transform& t, int axis, float end, float duration);
  /// Kills every running tween of `t`; how many there were.
  int kill(const Transform& t);
  /// Tweens running now.
  std::size_t running() const;

 protected:
  void frame_update() override;

 private:
  Tween& start(Transform& t, float duration);
  void advance(Tween& tween, Transform& t, Clock::Ticks delta);

  World& world_;
  std::vector<std::unique_ptr<Tween>> slots_;  // every tween ever made; reused, never freed before the world
  std::vector<Tween*> live_;                   // started and not yet swept, in start order
  std::vector<Tween*> free_;
};

/// A jump of `t`'s local position to `end` (local units): straight-line travel on all three axes plus
/// `jumps` arcs of height `power` (local units, added to y) over `duration` seconds; ends exactly at
/// `end`. The ease (OutQuad unless set) shapes the whole jump, arcs included, so with Ease::Linear the top
/// of a single jump is at half time. A negative `jumps` is taken as 0 (a straight move), with a warning.
Tween& jump_local(Transform& t, Vec3 end, float power, int jumps, float duration);
/// Moves one local axis (0 x, 1 y, 2 z) of `t`'s local position to `end` over `duration` seconds; the
/// other two axes are left to whatever else moves them. Any other axis is logged as an error and gives a
/// tween that has already ended (its callback never runs).
Tween& move_local_axis(Transform& t, int axis, float end, float duration);
/// Kills every running tween of `t` (none of their callbacks run); how many there were.
int kill_tweens(const Transform& t);

}  // namespace fh
