#pragma once
// Stepped routines: C++20 coroutines that a behaviour starts and the world resumes across frames.
//
//   fh::Routine Hud::Blink() {
//     for (;;) { flip(); co_await fh::wait_seconds(0.5f); }
//   }
//   start_routine(Blink());   // first step runs inside this call
//
// A routine ends when its body returns, or when the object of the behaviour that started it is
// destroyed or deactivated. Disabling the behaviour alone does not stop it.
//
// Waits of seconds count scaled game time, so at time scale 0 they never end. A routine that must go on
// while game time stands still (a readout that says the game is paused) waits with wait_real_seconds.

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

#include "platform/clock.h"
#include "platform/recycler.h"

namespace fh {

class [[nodiscard("a routine does nothing until it is started")]] Routine {
 public:
  struct promise_type {
    enum class Wait { Frame, Seconds, RealSeconds };
    Wait wait = Wait::Frame;
    double seconds = 0.0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames are recycled rather than taken from the heap at each call (platform/recycler.h).
    static void* operator new(std::size_t size) { return recycler::allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      recycler::release(frame, size);
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine && other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  /// Hands the coroutine to whoever will run it (the world's scheduler).
  Handle release() {
    return std::exchange(handle_, {});
  }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

/// `co_await next_frame()`: resume in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Frame;
  }
  void await_resume() const noexcept {}
};
inline NextFrame next_frame() {
  return {};
}

/// `co_await wait_seconds(s)`: resume in the first routine pass at least `s` seconds of scaled time
/// later, and never in the same frame.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(double seconds) {
  return {seconds};
}

/// `co_await wait_real_seconds(s)`: as wait_seconds, but `s` seconds of real time, whatever the time
/// scale (measured with the clock's unscaled time). It ends at time scale 0 too.
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::promise_type::Wait::RealSeconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
inline WaitRealSeconds wait_real_seconds(double seconds) {
  return {seconds};
}

/// A change spread over `seconds` of scaled game time, a step a frame, as routines make them: each frame
/// sets what changes from share(), then counts that frame's time with advance() before waiting.
///
///   for (Over over(world().clock(), 0.6f); over.running();) {
///     transform().set_position(lerp(from, to, over.share()));
///     over.advance();
///     co_await next_frame();
///   }
class Over {
 public:
  Over(const Clock& clock, float seconds) : clock_(clock), seconds_(seconds) {}
  bool running() const { return elapsed_ < seconds_; }
  /// The share of the time gone by: 0 at the start, never above 1.
  float share() const { return std::clamp(elapsed_ / seconds_, 0.0f, 1.0f); }
  /// Counts this frame's time.
  void advance() { elapsed_ += clock_.delta(); }

 private:
  const Clock& clock_;
  float seconds_;
  float elapsed_ = 0.0f;
};

}  // namespace fh
