#pragma once
// The one way input enters the world, wherever it comes from (a player at the window, the autoplay bot,
// a replay): the pointers' presses, the stick's axis, Escape's pause and the window's focus. A recording
// listens here, so it keeps what the game was given and not how a source came by it.

#include <cstdint>

#include "platform/math.h"

namespace fh {

class Joystick;
class World;

/// One piece of input, as it reached the game.
struct InputEvent {
  enum class Kind : std::uint8_t { Down, Move, Up, Axis, Pause, Focus };
  Kind kind = Kind::Axis;
  /// Down, Move, Up: which pointer, numbered in the order the pointers were made.
  std::uint8_t pointer = 0;
  /// Down, Move, Up: the window point; Axis: the stick's axis input as given (before its clamp).
  Vec2 point{0.0f};
  /// Down, Move, Up: the size of the window the point is in.
  Vec2 window{0.0f};
  /// Focus: the app went to the background (true) or came back.
  bool paused = false;
};

class InputListener {
 public:
  virtual ~InputListener() = default;
  /// Called as `event` reaches the game, before it takes effect.
  virtual void heard(const InputEvent& event) = 0;

 protected:
  InputListener() = default;
};

/// A world's input tap (world.service<InputTap>()). Main thread only.
class InputTap {
 public:
  explicit InputTap(World& world) : world_(world) {}

  /// At most one listener; null stops listening. The listener must outlive its listening.
  void listen(InputListener* listener) { listener_ = listener; }
  void tell(const InputEvent& event) {
    if (listener_) listener_->heard(event);
  }
  /// A number for a new pointer, for its events.
  std::uint8_t next_pointer() { return pointers_++; }

  /// Sets `stick`'s axis input (keys, a pad, the bot) and tells the listener.
  void set_axis(Joystick& stick, Vec2 axis);
  /// Escape's pause: the clock's time scale goes to 0, and back to what it was on the next toggle.
  void toggle_pause();
  bool paused() const { return paused_; }
  /// The app went to the background or came back: World::app_pause, told first. Called between frames.
  void focus(bool paused);

 private:
  World& world_;
  InputListener* listener_ = nullptr;
  std::uint8_t pointers_ = 0;
  bool paused_ = false;
  float resume_scale_ = 1.0f;
};

}  // namespace fh
