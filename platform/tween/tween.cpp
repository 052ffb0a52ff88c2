#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

// The usual overshoot of the Back curves: about 10% past the end.
constexpr float kBack = 1.70158f;

float cube(float x) {
  return x * x * x;
}

}  // namespace

float eased(Ease ease, float t) {
  // The ends are pinned so that every curve starts and lands exactly, whatever its rounding in between.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float half_pi = std::numbers::pi_v<float> / 2.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return cube(t);
    case Ease::OutCubic:
      return 1.0f - cube(1.0f - t);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * cube(t) : 1.0f - 4.0f * cube(1.0f - t);
    case Ease::InSine:
      return 1.0f - std::cos(t * half_pi);
    case Ease::OutSine:
      return std::sin(t * half_pi);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(t * 2.0f * half_pi));
    case Ease::InBack:
      return (kBack + 1.0f) * cube(t) - kBack * t * t;
    case Ease::OutBack:
      return 1.0f + (kBack + 1.0f) * cube(t - 1.0f) + kBack * (t - 1.0f) * (t - 1.0f);
  }
  return t;
}

// --- Handles and tweens ---------------------------------------------------------------------------------

bool TweenHandle::active() const {
  return tween_ && tween_->generation_ == generation_ && tween_->active();
}

void TweenHandle::kill() const {
  if (active()) tween_->kill();
}

Tween& Tween::on_complete(std::function<void()> done) {
  if (active()) done_ = std::move(done);
  return *this;
}

Tween& Tween::ease(Ease e) {
  ease_ = e;
  return *this;
}

void Tween::kill() {
  // Storage goes back to the scheduler at its next sweep, never while a pass may still be looking at it.
  state_ = State::Ended;
}

// --- The scheduler --------------------------------------------------------------------------------------

Tweens::Tweens(World& world) : world_(world) {
  world_.add_system(*this, Slot::Tweens);
}

Tweens::~Tweens() {
  world_.remove_system(*this);
}

Tween& Tweens::start(Transform& t, float duration) {
  Tween* tween;
  if (free_.empty()) {
    slots_.push_back(std::unique_ptr<Tween>(new Tween()));
    tween = slots_.back().get();
  } else {
    tween = free_.back();
    free_.pop_back();
  }
  ++tween->generation_;  // handles to the tween this storage held before now read as ended
  tween->target_ = &t;
  tween->done_ = nullptr;
  tween->duration_ = duration > 0.0f ? duration : 0.0;  // NaN too: done at the first update
  tween->elapsed_ = 0;
  tween->ease_ = Ease::OutQuad;
  tween->state_ = Tween::State::Running;
  tween->started_ = false;
  live_.push_back(tween);
  return *tween;
}

Tween& Tweens::jump_local(Transform& t, Vec3 end, float power, int jumps, float duration) {
  if (jumps < 0) {
    log::warning("jump_local on " + t.object().name() + ": " + std::to_string(jumps) +
                 " jumps taken as 0, a straight move");
    jumps = 0;
  }
  Tween& tween = start(t, duration);
  tween.kind_ = Tween::Kind::Jump;
  tween.to_ = end;
  tween.power_ = power;
  tween.jumps_ = jumps;
  return tween;
}

Tween& Tweens::move_local_axis(Transform& t, int axis, float end, float duration) {
  Tween& tween = start(t, duration);
  tween.kind_ = Tween::Kind::Axis;
  if (axis < 0 || axis > 2) {
    log::error("move_local_axis on " + t.object().name() + ": axis " + std::to_string(axis) +
               " is not 0 (x), 1 (y) or 2 (z); nothing moves");
    tween.state_ = Tween::State::Ended;
    return tween;
  }
  tween.axis_ = axis;
  tween.to_ = Vec3(0.0f);
  tween.to_[axis] = end;
  return tween;
}

int Tweens::kill(const Transform& t) {
  int killed = 0;
  for (Tween* tween : live_) {
    if (tween->active() && tween->target_.handle() == t.handle()) {
      tween->kill();
      ++killed;
    }
  }
  return killed;
}

std::size_t Tweens::running() const {
  return static_cast<std::size_t>(
      std::count_if(live_.begin(), live_.end(), [](const Tween* tween) { return tween->active(); }));
}

void Tweens::advance(Tween& tween, Transform& t, Clock::Ticks delta) {
  Vec3 position = t.local_position();
  if (!tween.started_) {
    tween.started_ = true;
    tween.from_ = position;
  }
  tween.elapsed_ += delta;
  const bool done = tween.elapsed_ >= Clock::to_ticks(tween.duration_);
  const float share =
      done ? 1.0f : eased(tween.ease_, static_cast<float>(Clock::to_seconds(tween.elapsed_) / tween.duration_));

  if (tween.kind_ == Tween::Kind::Axis) {
    const int a = tween.axis_;
    position[a] = done ? tween.to_[a] : tween.from_[a] + (tween.to_[a] - tween.from_[a]) * share;
  } else if (done) {
    position = tween.to_;
  } else {
    position = tween.from_ + (tween.to_ - tween.from_) * share;
    if (tween.jumps_ > 0) {
      // Each jump is one parabola from the line up to `power` and back, over its share of the way.
      const float phase = std::clamp(share, 0.0f, 1.0f) * static_cast<float>(tween.jumps_);
      const float within = phase - std::floor(phase);
      position.y += tween.power_ * 4.0f * within * (1.0f - within);
    }
  }
  t.set_local_position(position);

  if (!done) return;
  tween.state_ = Tween::State::Ended;
  if (tween.done_) {
    // Moved out first: the callback may start tweens, and nothing of this one is needed after it.
    std::function<void()> callback = std::move(tween.done_);
    tween.done_ = nullptr;
    callback();
  }
}

void Tweens::frame_update() {
  if (world_.clock().time_scale() <= 0.0f) return;
  const Clock::Ticks delta = world_.clock().delta_ticks();
  // Tweens started by a callback during the pass land past `count` and take their first update next frame.
  const std::size_t count = live_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& tween = *live_[i];
    if (!tween.active()) continue;
    Transform* t = tween.target_.get();
    if (!t) {
      tween.state_ = Tween::State::Ended;
      continue;
    }
    advance(tween, *t, delta);
  }
  // Ended tweens give their storage back; the order of the rest is kept.
  std::size_t kept = 0;
  for (Tween* tween : live_) {
    if (tween->active()) {
      live_[kept++] = tween;
    } else {
      tween->done_ = nullptr;
      tween->target_ = nullptr;
      free_.push_back(tween);
    }
  }
  live_.resize(kept);
}

// --- Call sites ------------------------------------------------------------------------------------------

Tween& jump_local(Transform& t, Vec3 end, float power, int jumps, float duration) {
  return t.object().world().service<Tweens>().jump_local(t, end, power, jumps, duration);
}

Tween& move_local_axis(Transform& t, int axis, float end, float duration) {
  return t.object().world().service<Tweens>().move_local_axis(t, axis, end, duration);
}

int kill_tweens(const Transform& t) {
  return t.object().world().service<Tweens>().kill(t);
}

}  // namespace fh
