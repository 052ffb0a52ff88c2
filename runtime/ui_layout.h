#pragma once
// Where the UI sits on screen: rectangles placed by their anchors inside their parents, canvases scaled to
// the window by height, and the conversions between window pixels and canvas reference pixels. Pure
// math and a scene walk; no drawing, so the tests run it without a window.

#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace fh {

class Joystick;
class Object;
class World;

/// An axis-aligned box in canvas reference pixels, origin at the canvas's bottom left, y up.
struct Box {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  Vec2 size() const { return max - min; }
  /// Edges count as inside.
  bool contains(Vec2 point) const;
};

/// Where `rect` sits inside `parent`. Per axis: with equal anchors it keeps `size`, otherwise it spans the
/// anchors less `size`; its pivot sits at the anchored point plus `offset`.
Box layout(const Rect& rect, const Box& parent);

/// Reference pixels to window pixels: the window's height over the canvas's reference height.
float ui_scale(Vec2 window, Vec2 reference);
/// The whole window in reference pixels: the reference height, and as wide as the window's aspect makes it.
Box canvas_box(Vec2 window, Vec2 reference);

/// A window pixel (origin top left, y down, as SDL and ImGui count) to canvas reference pixels.
Vec2 window_to_canvas(Vec2 point, Vec2 window, float scale);
/// A box in reference pixels to window pixels; `min` comes back as the top left corner.
Box canvas_to_window(const Box& box, Vec2 window, float scale);

/// One UI object to draw, in drawing order.
struct UiElement {
  Object* object = nullptr;
  const Canvas* canvas = nullptr;
  Box box;
  /// Scale from reference pixels to window pixels of the canvas the element is on.
  float scale = 1.0f;
};

/// Every active object with a Rect under every active root Canvas (canvases by sort_order, lowest first,
/// scene order among equals; within a canvas parents before children, in child order), laid out for a
/// window of `window` pixels. Later elements are drawn over earlier ones. A Canvas under another canvas
/// lays out as part of its parent's tree. `include_inactive` lays out hidden screens and objects as well
/// (for checking a whole scene's layout; drawing and input leave it off).
std::vector<UiElement> layout_ui(const World& world, Vec2 window, bool include_inactive = false);
/// The same into `out` (emptied first), so that a caller laying out every frame or every tap keeps one
/// list's storage and lays out without allocating.
void layout_ui(const World& world, Vec2 window, std::vector<UiElement>& out, bool include_inactive = false);

/// The ad screen's close control, in the top right corner of `screen` (reference pixels of the default
/// 1080 x 1920 canvas).
inline constexpr float kAdCloseSize = 140.0f;
inline constexpr float kAdCloseMargin = 40.0f;
Box ad_close_box(const Box& screen);

/// What a press at a window point lands on. A press goes to the topmost element under the point that takes
/// presses (an enabled Image, whatever its alpha, or a Button; labels do not), then up through that
/// element's parents on its canvas to the nearest Button or Joystick. Whatever takes presses stops them:
/// nothing below a screen's backdrop, or below a button that cannot be pressed now, gets them.
struct Hit {
  enum class Kind {
    /// Nothing under the point takes presses.
    Nothing,
    /// An interactable, enabled button on an active object.
    Button,
    /// The joystick's touch area, or something drawn on it (its background, its handle).
    Joystick,
    /// Something that takes presses and does nothing with them: a backdrop, or a button that is not
    /// interactable or not enabled.
    Swallowed,
  };
  Kind kind = Kind::Nothing;
  /// The button that takes the press, for Kind::Button; null otherwise.
  Button* button = nullptr;
  /// The joystick that takes the drag, for Kind::Joystick; null otherwise.
  Joystick* joystick = nullptr;
};

/// Where a press at `point` (a window point, origin top left, of a window of `window` pixels) lands among
/// `elements` (as layout_ui gives them, drawing order). What it names lives in the world, not in
/// `elements`, so the list may go once this returns.
Hit hit_test(const std::vector<UiElement>& elements, Vec2 point, Vec2 window);

}  // namespace fh
