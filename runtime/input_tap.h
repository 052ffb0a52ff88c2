#pragma once
// The one way input enters the world, wherever it comes from (a player at the window, the autoplay bot,
// a replay): the pointers' presses, the stick's axis, the player's pause and the app going to the
// background. A recording listens here, so it keeps what the game was given and not how a source came by
// it.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace fh {

class Joystick;
class Pointer;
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
  /// Focus: the app went to the background (true) or came back (hidden or minimised, shown or restored).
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
  /// A new pointer's number, for its events; the pointer is let go of when the game pauses. Pointers
  /// leave with `forget`.
  std::uint8_t add_pointer(Pointer& pointer);
  void forget(Pointer& pointer);

  /// Sets `stick`'s axis input (keys, a pad, the bot) and tells the listener.
  void set_axis(Joystick& stick, Vec2 axis);
  /// The player's pause (Escape, the window losing focus) and its resume, by toggles. Pausing lets go of
  /// every pointer's press with no click, sets the clock's time scale to 0 and tells World::app_pause(true),
  /// so the profile is saved as when a phone's app leaves; resuming gives back the scale it found and
  /// tells app_pause(false). While paused no press reaches the game.
  void toggle_pause();
  bool paused() const { return paused_; }
  /// The app went to the background (the window hidden or minimised, the page hidden) or came back:
  /// World::app_pause, told first. Called between frames.
  void focus(bool paused);

 private:
  World& world_;
  InputListener* listener_ = nullptr;
  std::uint8_t pointers_made_ = 0;
  std::vector<Pointer*> pointers_;
  bool paused_ = false;
};

}  // namespace fh
