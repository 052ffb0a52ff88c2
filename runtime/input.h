#pragma once
// The player's input in the window: a pointer (mouse or one finger) presses the topmost button under it,
// or else drives the on-screen joystick; arrows/WASD and a game pad's left stick stand in for the stick;
// Escape pauses. While an ad is on screen only its close control answers.

#include <SDL2/SDL.h>

#include <vector>

#include "platform/joystick.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace fh {

class World;

/// The default canvas the ad screen and a joystick outside any canvas are measured against.
inline constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

class Input {
 public:
  explicit Input(World& world);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// The window's size in the units its events count in (SDL window points, not drawable pixels).
  void set_window(Vec2 size) { window_ = size; }

  /// Routes one SDL event: mouse buttons and motion (the left button; touch-made mouse events are
  /// skipped, fingers come on their own), finger events, keys, game pad axes and hot-plugging.
  void handle(const SDL_Event& event);

  /// A pointer at a window point (origin top left). Pressed on a button, the button clicks when the
  /// pointer lifts inside it again and the joystick never sees the drag; pressed elsewhere the joystick
  /// takes the drag. While an ad shows, a press in its close control closes it and nothing else answers.
  void pointer_down(Vec2 point);
  void pointer_move(Vec2 point);
  void pointer_up(Vec2 point);

  /// Escape's pause: the clock's time scale goes to 0, and back to what it was on the next Escape.
  void toggle_pause();
  bool paused() const { return paused_; }

 private:
  enum class Capture { None, Button, Joystick, Ad };

  Joystick* joystick() const;
  bool held() const { return capture_ != Capture::None; }
  /// `point` in reference pixels of the joystick's canvas.
  Vec2 joystick_point(Vec2 point) const;
  void key(SDL_Keycode code, bool down);
  void update_keyboard_axis();

  World& world_;
  Vec2 window_{540.0f, 960.0f};
  Capture capture_ = Capture::None;
  Ref<Button> pressed_;
  /// The finger that holds the pointer when a finger does, so a second finger does not take it over.
  bool by_finger_ = false;
  SDL_FingerID finger_ = 0;
  bool left_ = false, right_ = false, up_ = false, down_ = false;
  bool paused_ = false;
  float resume_scale_ = 1.0f;
  std::vector<SDL_GameController*> pads_;
};

}  // namespace fh
