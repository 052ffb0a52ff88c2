#pragma once
// Presses, wherever they come from: the window's mouse or finger and the autoplay bot's taps both go
// through a Pointer, so the bot can press only what a player could press at that moment.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/joystick.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "runtime/input_tap.h"
#include "runtime/ui_layout.h"

namespace fh {

class World;

/// One pointer (mouse, a finger, or the bot's tap) over the game's screens: the only way presses reach
/// buttons, the joystick and the ad screen.
///
/// A press lands where hit_test (runtime/ui_layout.h) says. On a button, the button clicks when the
/// pointer lifts inside that same button again, and the joystick never sees the drag; on the joystick's
/// touch area, or where nothing takes presses, the joystick takes the drag in reference pixels of its
/// canvas; on a backdrop or a button that cannot be pressed, nothing happens. While an ad shows, a press in
/// its close control closes it and nothing else answers. While the game is paused no press answers.
class Pointer {
 public:
  explicit Pointer(World& world);
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  /// The window's size in the units points are given in (origin top left, y down).
  void set_window(Vec2 size) { window_ = size; }
  Vec2 window() const { return window_; }

  /// A press at a window point. A press while the pointer is held lets the earlier one go first, with
  /// no click.
  void down(Vec2 point);
  void move(Vec2 point);
  void up(Vec2 point);
  /// Between a down and its up.
  bool held() const { return capture_ != Capture::None; }
  /// A pointer that does not take the stick (a second finger, while the first steers) presses buttons
  /// only: a press anywhere else does nothing.
  void set_takes_stick(bool takes) { takes_stick_ = takes; }
  /// Lets go of a press with no click, as when the game pauses under it; its up then does nothing.
  /// Nothing is told: the pause that asks for it is.
  void let_go() {
    if (held()) release();
  }

 private:
  enum class Capture { None, Button, Joystick, Ad, Swallowed };

  friend bool tap(Pointer& pointer, Vec2 point);

  /// `point` in reference pixels of `stick`'s canvas.
  Vec2 joystick_point(const Joystick& stick, Vec2 point) const;
  void release();

  /// Tells the tap of a press at `point` before it takes effect.
  void tell(InputEvent::Kind kind, Vec2 point);

  World& world_;
  InputTap& tap_;
  std::uint8_t id_;
  Vec2 window_{kPhoneWidth, kPhoneHeight};
  std::vector<UiElement> layout_;  // the last tap's layout, kept for its storage
  Capture capture_ = Capture::None;
  bool takes_stick_ = true;
  Ref<Button> pressed_;
  Ref<Joystick> stick_;
  /// Presses that did something: buttons whose on_click ran, and ads closed.
  std::uint64_t answered_ = 0;
};

/// Where the centre of `button`'s rectangle shows in a window of `window` size (origin top left), if the
/// button is laid out on an active screen now; nothing otherwise.
std::optional<Vec2> screen_point(const World& world, const Button& button, Vec2 window);

/// A player's quick tap at `point`: down and up at the same point through `pointer`. True when a button
/// was pressed (its on_click ran) or the ad's close control answered.
bool tap(Pointer& pointer, Vec2 point);

}  // namespace fh
