#pragma once
// The on-screen joystick: a floating stick that appears where a finger presses, and the keyboard or game
// pad axis that stands in for it.

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace fh {

/// A component on a full-screen UI object with an Image: the touch area. The object's first child is the
/// background (the visible body) and the background's first child is the handle; both are placed through
/// their Rect offsets.
///
/// Coordinates: pointer points are reference pixels of the canvas, origin at its bottom left corner. The
/// joystick's own rect is taken to cover that whole canvas, whose size is the reference size of the nearest
/// Canvas on this object or above it (1080 x 1920 when there is none). The background's offset is set so
/// that its centre sits on the stick's centre, whatever its anchors and pivot; the handle's offset so that
/// its centre sits `direction() * handle_range` from the background's centre (at the centre while a drag
/// is inside the dead zone).
class Joystick : public Component {
 public:
  /// Reference pixels from the centre to full deflection.
  float handle_range = 120.0f;
  /// Fraction of the range with no input.
  float dead_zone = 0.1f;
  /// Beyond this fraction of the range the background follows the finger.
  float move_threshold = 1.0f;
  /// The background is shown on the first frame (the scene set-up decides; the game shows it only on the
  /// first level). Otherwise it shows only while a drag lasts.
  bool show_background_at_start = true;

  /// Direction of length 0..1: during a drag (finger − centre) / handle_range, clamped to length 1;
  /// otherwise the axis input. Zero inside the dead zone (length below dead_zone), and the raw direction
  /// outside it (not rescaled). Zero while the touch-area Image is disabled or the joystick is not active
  /// and enabled: that is how the game takes the stick away.
  Vec2 direction() const;

  /// A press at `point`: starts a drag only while the touch-area Image is enabled and the joystick is
  /// active and enabled. The background jumps there and shows. A press during a drag starts over there.
  void pointer_down(Vec2 point);
  /// The finger moved: past move_threshold × handle_range from the centre the background is dragged along,
  /// so the finger stays at that distance. Ends the drag instead if the Image has been disabled meanwhile.
  void pointer_move(Vec2 point);
  /// The finger lifted: the drag ends, the background hides and the handle goes back to the centre.
  void pointer_up();
  bool dragging() const { return dragging_; }
  /// The stick's centre (where the drag began, moved along past the threshold), in canvas pixels.
  Vec2 centre() const { return centre_; }

  /// Keyboard arrows/WASD or a game pad's left stick, each axis -1..1; its length is clamped to 1. Used
  /// while no drag is active, with the same dead zone; it holds until set again.
  void set_axis_input(Vec2 axis);
  Vec2 axis_input() const { return axis_; }

 protected:
  void on_created() override;
  void on_first_frame() override;
  void on_disabled() override;

 private:
  bool usable() const;
  /// `v` with the dead zone and the clamp to length 1.
  Vec2 shaped(Vec2 v) const;
  void end_drag();
  void place();
  Vec2 canvas_size() const;

  Ref<Image> touch_area_;
  Ref<Rect> background_;
  Ref<Rect> handle_;
  Vec2 centre_{0.0f};
  Vec2 finger_{0.0f};
  Vec2 axis_{0.0f};
  bool dragging_ = false;
  bool warned_range_ = false;
};

}  // namespace fh
