#pragma once
// The player's input in the window: the mouse or one finger drives the Pointer (runtime/pointer.h), which
// presses buttons, drives the on-screen joystick and answers the ad screen; while a finger holds it, a
// second finger presses buttons too (a thumb steers, the other taps); arrows/WASD and a game pad's left
// stick stand in for the stick; Escape pauses, and so may the window losing focus. While an ad is on
// screen keys and pads wait. While paused the next press (mouse, finger or key) resumes, and only that.

#include <SDL2/SDL.h>

#include <vector>

#include "platform/joystick.h"
#include "platform/math.h"
#include "platform/system.h"
#include "runtime/input_tap.h"
#include "runtime/pointer.h"

namespace fh {

class World;

/// The player's input is a system in the Input slot: the window's events wait in a queue until the
/// frame's first phase hands them on, so input reaches the game at the same point of every frame.
class Input : public System {
 public:
  explicit Input(World& world);
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// The window's size in the units its events count in (SDL window points, not drawable pixels).
  void set_window(Vec2 size) {
    pointer_.set_window(size);
    second_.set_window(size);
  }

  /// Keeps one SDL event for the next frame's input phase.
  void queue(const SDL_Event& event) { queued_.push_back(event); }
  /// Hands the queued events on, in order.
  void before_frame() override;

  /// Routes one SDL event: mouse buttons and motion (the left button; touch-made mouse events are
  /// skipped, fingers come on their own), finger events, keys, game pad axes and hot-plugging, and the
  /// window losing focus.
  void handle(const SDL_Event& event);

  /// The player's pause (InputTap::toggle_pause): Escape toggles it.
  void toggle_pause() { tap_.toggle_pause(); }
  bool paused() const { return tap_.paused(); }
  /// Whether the window losing focus pauses as Escape does (a player's real-time play; not the bot's).
  void set_pause_on_focus_loss(bool pause) { pause_on_focus_loss_ = pause; }

 private:
  Joystick* joystick() const;
  void key(SDL_Keycode code, bool down);
  void update_keyboard_axis();

  World& world_;
  InputTap& tap_;
  Pointer pointer_;
  std::vector<SDL_Event> queued_;
  /// The finger that holds the pointer when a finger does, so a second finger does not take it over.
  bool by_finger_ = false;
  SDL_FingerID finger_ = 0;
  /// A second finger's, while the first holds the pointer: it presses buttons and leaves the stick alone.
  Pointer second_;
  SDL_FingerID second_finger_ = 0;
  bool left_ = false, right_ = false, up_ = false, down_ = false;
  bool pause_on_focus_loss_ = false;
  std::vector<SDL_GameController*> pads_;
};

}  // namespace fh
