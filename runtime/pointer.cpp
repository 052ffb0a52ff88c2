/*
 * Carries one press from down to up and decides what it acts on. down picks a capture (button,
 * stick, ad or nothing), move serves only a stick capture, and up clicks only if the same button
 * is hit again; release then clears the capture. Screens are laid out afresh at both ends of a
 * button press, since the game may change between them.
 */
#include "runtime/pointer.h"

#include <vector>

#include "platform/ads.h"
#include "platform/scratch.h"
#include "platform/world.h"
#include "runtime/ui_layout.h"

namespace fh {

Pointer::Pointer(World& world)
    : world_(world), tap_(world.service<InputTap>()), id_(tap_.add_pointer(*this)) {}

// The tap holds a raw pointer and calls let_go through it on pause, so it must drop it before this
// object dies.
Pointer::~Pointer() {
  tap_.forget(*this);
}

void Pointer::tell(InputEvent::Kind kind, Vec2 point) {
  InputEvent event;
  event.kind = kind;
  event.pointer = id_;
  event.point = point;
  event.window = window_;
  tap_.tell(event);
}

// The nearest canvas at or above the stick sets the scale, with kReferenceSize if there is none.
// At scale 2 in a window 800 high, (100, 200) becomes (50, 300), as y flips.
Vec2 Pointer::joystick_point(const Joystick& stick, Vec2 point) const {
  Vec2 reference = kReferenceSize;
  for (const Transform* t = &stick.object().transform(); t; t = t->parent())
    if (const Canvas* canvas = t->object().get<Canvas>()) {
      reference = canvas->reference_size;
      break;
    }
  return window_to_canvas(point, window_, ui_scale(window_, reference));
}

// Never clicks; only a captured stick hears of the end. Calling it with nothing held is harmless.
void Pointer::release() {
  if (capture_ == Capture::Joystick)
    if (Joystick* stick = stick_.get()) stick->pointer_up();
  capture_ = Capture::None;
  pressed_ = nullptr;
  stick_ = nullptr;
}

void Pointer::down(Vec2 point) {
  tell(InputEvent::Kind::Down, point);
  release();
  if (tap_.paused()) {
    // Swallowed still counts as held, so the pointer stays taken until its up.
    capture_ = Capture::Swallowed;
    return;
  }
  Ads& ads = world_.service<Ads>();
  if (ads.showing()) {
    capture_ = Capture::Ad;
    const Vec2 at = window_to_canvas(point, window_, ui_scale(window_, kReferenceSize));
    // The ad answers on the way down, and the Ad capture keeps the matching up from clicking
    // whatever lies beneath.
    if (ad_close_box(canvas_box(window_, kReferenceSize)).contains(at) && ads.close_shown_ad()) ++answered_;
    return;
  }
  layout_ui(world_, window_, layout_);
  const Hit hit = hit_test(layout_, point, window_);
  switch (hit.kind) {
    case Hit::Kind::Button:
      capture_ = Capture::Button;
      pressed_ = hit.button;
      return;
    case Hit::Kind::Swallowed:
      capture_ = Capture::Swallowed;
      return;
    case Hit::Kind::Joystick:
    case Hit::Kind::Nothing:
      if (!takes_stick_) {
        capture_ = Capture::Swallowed;
        return;
      }
      // Off every control the stick takes the drag, as on a phone; its own press ignores one while the
      // game has taken the stick away.
      capture_ = Capture::Joystick;
      stick_ = hit.joystick ? hit.joystick : world_.find<Joystick>();
      if (Joystick* stick = stick_.get()) stick->pointer_down(joystick_point(*stick, point));
      return;
  }
}

void Pointer::move(Vec2 point) {
  // Moves without a stick capture are dropped before tell, so a listener does not hear them
  // either.
  if (capture_ != Capture::Joystick) return;
  tell(InputEvent::Kind::Move, point);
  if (Joystick* stick = stick_.get()) stick->pointer_move(joystick_point(*stick, point));
}

void Pointer::up(Vec2 point) {
  tell(InputEvent::Kind::Up, point);
  // Lifted off the button: no press, as on a phone. The button may have moved, gone, or been covered
  // by another screen meanwhile, so the press is looked up again where it lifted.
  if (capture_ == Capture::Button && pressed_) {
    layout_ui(world_, window_, layout_);
    const Hit hit = hit_test(layout_, point, window_);
    // answered_ grows only if click() reports true, which is what tap() relies on.
    if (hit.kind == Hit::Kind::Button && pressed_ == hit.button && pressed_->click()) ++answered_;
  }
  release();
}

std::optional<Vec2> screen_point(const World& world, const Button& button, Vec2 window) {
  static thread_local std::vector<UiElement> spare;
  Scratch<UiElement> layout(spare);
  layout_ui(world, window, layout.items);
  for (const UiElement& element : layout.items)
    if (element.object == &button.object()) {
      // The box goes back to window points with y down, so the returned centre can be passed
      // straight to Pointer::down.
      const Box on_window = canvas_to_window(element.box, window, element.scale);
      return (on_window.min + on_window.max) * 0.5f;
    }
  return std::nullopt;
}

// An ad answers in down and a button in up, so the count is compared across both.
bool tap(Pointer& pointer, Vec2 point) {
  const std::uint64_t before = pointer.answered_;
  pointer.down(point);
  pointer.up(point);
  return pointer.answered_ != before;
}

}  // namespace fh
