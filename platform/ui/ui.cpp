/*
 * Converts between reference and screen pixels using the nearest canvas's scale, and guards the
 * state changes of images, buttons and animators.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace fh {

float canvas_scale(Vec2 screen, Vec2 reference) {
  return reference.y > 0.0f ? screen.y / reference.y : 1.0f;
}

const Canvas* canvas_of(const Object& object) {
  // The walk starts at the object itself, so a canvas on it wins over one above.
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const Canvas* canvas = t->object().get<Canvas>()) return canvas;
  return nullptr;
}

namespace {

float scale_on(const Rect& rect, Vec2 screen) {
  const Canvas* canvas = canvas_of(rect.object());
  return canvas_scale(screen, canvas ? canvas->reference_size : kReferenceSize);
}

}  // namespace

Vec2 Rect::pixel_size(Vec2 screen) const {
  return size * scale_on(*this, screen);
}

void Rect::place_at_pixel(Vec2 point, Vec2 screen) {
  anchor_min = anchor_max = Vec2(0.0f);
  // At scale 2, pixel 300 becomes offset 150.
  offset = point / scale_on(*this, screen);
}

void Image::set_fill_amount(float amount) {
  // NaN is tested first because clamp's comparisons are false for it and would let it through.
  fill_amount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

bool Button::click() {
  // Calling an empty std::function throws, so an unbound button returns false.
  if (!interactable || !active_and_enabled() || !on_click) return false;
  on_click();
  return true;
}

void Animator::play(std::string_view state) {
  state_ = state;
  ++plays_;
  started_at_ = world().clock().time();
}

void Animator::on_enabled() {
  // Enabling again restarts this state, replacing whichever was playing.
  if (!initial_state.empty()) play(initial_state);
}

}  // namespace fh
