#pragma once
// User interface components: canvases, rectangles laid out by anchors, text labels, images with a fill,
// buttons bound to an operation, and an animator that plays named states. Headless runs keep their state;
// the windowed runtime draws them.

#include <functional>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screen.h"

namespace fh {

/// The root of a screen. Showing and hiding a screen is activating and deactivating its object.
class Canvas : public Component {
 public:
  /// Screens with a higher order are drawn over those with a lower one.
  int sort_order = 0;
  /// The size the layout was authored for, in reference pixels; a window of another size scales it.
  Vec2 reference_size = kReferenceSize;
};

/// Where a UI element sits inside its parent's rectangle (the canvas's is the whole screen).
/// Anchors are fractions of the parent (0,0 bottom left, 1,1 top right); with both anchors equal the
/// element keeps `size`, otherwise it stretches between them, less `size` on each axis.
class Rect : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  /// The point of the element that sits at its anchored position, as a fraction of its own size.
  Vec2 pivot{0.5f, 0.5f};
  /// Offset of the pivot from the anchors, in reference pixels.
  Vec2 offset{0.0f, 0.0f};
  Vec2 size{100.0f, 100.0f};

  /// The element's size in pixels on a screen of `screen` pixels (a fixed-size element: equal anchors).
  Vec2 pixel_size(Vec2 screen) const;
  /// Puts the element's pivot at `point`, in pixels from the bottom left of a screen of `screen` pixels:
  /// the anchors go to the bottom left corner and the offset follows. For an element whose parent covers
  /// its whole canvas, as a marker over the HUD does.
  void place_at_pixel(Vec2 point, Vec2 screen);
};

/// Screen pixels per reference pixel of a canvas authored for `reference` on a screen of `screen` pixels:
/// every canvas scales with the screen's height, and is as wide as the screen's shape makes it.
float canvas_scale(Vec2 screen, Vec2 reference);

/// The nearest Canvas on `object` or above it, or null.
const Canvas* canvas_of(const Object& object);

/// A picture for an image or an icon: a colour and a drawn shape.
class Sprite : public DataAsset {
 public:
  Colour colour{1.0f};
  /// "rect", "round", "star", "coin", "gem" or "harvester"; the rounded bodies "button", "panel" and
  /// "bar"; the button icons "arrow", "back", "play", "cross", "shield", "speaker" and "vibration". The
  /// windowed runtime knows how to draw each.
  std::string shape = "rect";
};

class Label : public Component {
 public:
  enum class Align { Left, Centre, Right };

  std::string text;
  Colour colour{1.0f};
  /// Height of a line in reference pixels.
  float font_size = 40.0f;
  Align align = Align::Centre;
};

template <>
struct EnumNames<Label::Align> {
  static constexpr std::string_view names[] = {"left", "centre", "right"};
};

/// A coloured or sprite-drawn rectangle. A filled image shows only the share `fill_amount` of itself,
/// from the left.
class Image : public Component {
 public:
  Colour colour{1.0f};
  Ref<Sprite> sprite;
  /// Filled images are drawn in part; plain ones whole, whatever their fill amount.
  bool filled = false;

  float fill_amount() const { return fill_amount_; }
  /// Clamped to 0..1 (a NaN reads as 0), so a caller may overshoot on purpose.
  void set_fill_amount(float amount);

 private:
  friend struct UiFields;
  float fill_amount_ = 1.0f;
};

/// A control the player presses. `action` names the operation the scene binds it to; the scene set-up
/// looks the name up and sets `on_click`.
class Button : public Component {
 public:
  bool interactable = true;
  std::string action;
  std::function<void()> on_click;

  /// A press: runs `on_click` when the button is interactable, enabled and on an active object, and
  /// says whether it did. The windowed runtime's pointer and the tests press through here.
  bool click();
};

/// Plays named animation states. Headless it only keeps which state plays and since when.
class Animator : public Component {
 public:
  /// The state played when the object is enabled; empty for none.
  std::string initial_state;

  void play(std::string_view state);
  const std::string& state() const { return state_; }
  /// Times `play` was called, for tests and for restarting a state that is already playing.
  int plays() const { return plays_; }
  /// Game time the current state started at.
  double started_at() const { return started_at_; }

 protected:
  void on_enabled() override;

 private:
  std::string state_;
  int plays_ = 0;
  double started_at_ = 0.0;
};

}  // namespace fh
