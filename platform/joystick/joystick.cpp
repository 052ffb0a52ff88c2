/*
 * Turns pointer events, or an axis value while no drag runs, into a direction of length 0 to 1 and
 * moves the stick's picture to match. A drag is two points, the centre and the finger: a press
 * sets both, a move updates the finger and may pull the centre along, and the direction is worked
 * out from them on request. Changes to a drag end in place(), which derives both offsets from that
 * state.
 */
#include "platform/joystick.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

// The size `rect` takes inside a parent of `parent_size` (see Rect: fixed between equal anchors, else
// stretched between them less `size`).
Vec2 rect_size(const Rect& rect, Vec2 parent_size) {
  if (rect.anchor_min == rect.anchor_max) return rect.size;
  return (rect.anchor_max - rect.anchor_min) * parent_size - rect.size;
}

// The offset that puts the centre of `rect` on `point`, measured from the bottom left of its parent.
Vec2 offset_for_centre(const Rect& rect, Vec2 point, Vec2 parent_size) {
  // Where the pivot sits at offset zero. With a parent 1080 wide, both anchors at 0.5, pivot 0 and
  // size 200, centring on 300 gives 300 - 540 - 100 = -340: the rect then spans 200 to 400.
  const Vec2 anchored = (rect.anchor_min + (rect.anchor_max - rect.anchor_min) * rect.pivot) * parent_size;
  return point - anchored - (Vec2(0.5f) - rect.pivot) * rect_size(rect, parent_size);
}

}  // namespace

// The children are looked up once, here. A missing piece leaves its reference empty, and the later
// methods test for that before use.
void Joystick::on_created() {
  const std::string where = "Joystick on " + object().name() + ": ";
  touch_area_ = object().get<Image>();
  if (!touch_area_) log::error(where + "no Image for the touch area; presses are ignored");
  Transform& self = transform();
  if (self.child_count() == 0) {
    log::error(where + "no background (its first child); nothing is drawn");
    return;
  }
  Object& background = self.child(0).object();
  background_ = background.get<Rect>();
  if (!background_) log::error(where + "the background " + background.name() + " has no Rect");
  if (background.transform().child_count() == 0) {
    log::error(where + "the background " + background.name() + " has no handle (its first child)");
    return;
  }
  Object& handle = background.transform().child(0).object();
  handle_ = handle.get<Rect>();
  if (!handle_) log::error(where + "the handle " + handle.name() + " has no Rect");
}

void Joystick::on_first_frame() {
  // A press may come before the first frame, and its background must stay shown.
  if (dragging_ || transform().child_count() == 0) return;
  transform().child(0).object().set_active(show_background_at_start);
}

void Joystick::on_disabled() {
  if (dragging_) end_drag();
}

bool Joystick::usable() const {
  return active_and_enabled() && touch_area_ && touch_area_->enabled();
}

Vec2 Joystick::shaped(Vec2 v) const {
  const float length = glm::length(v);
  // Both tests are negated so that NaN fails them; the second keeps a zero vector out even when
  // dead_zone is 0.
  if (!(length >= dead_zone) || !(length > 0.0f)) return Vec2(0.0f);  // NaN too
  return length > 1.0f ? v / length : v;
}

Vec2 Joystick::direction() const {
  if (!usable()) return Vec2(0.0f);
  if (!dragging_) return shaped(axis_);
  // The range can change after the press that checked it, so the division is guarded again.
  if (!(handle_range > 0.0f)) return Vec2(0.0f);
  return shaped((finger_ - centre_) / handle_range);
}

void Joystick::pointer_down(Vec2 point) {
  if (!usable()) return;
  if (!(handle_range > 0.0f)) {
    if (!warned_range_)
      log::error("Joystick on " + object().name() +
                 fmt::format(": handle_range must be above 0 (it is {}); presses are ignored", handle_range));
    warned_range_ = true;
    return;
  }
  dragging_ = true;
  centre_ = point;
  finger_ = point;
  if (background_) background_->object().set_active(true);
  place();
}

void Joystick::pointer_move(Vec2 point) {
  if (!dragging_) return;
  if (!usable()) return end_drag();
  finger_ = point;
  const Vec2 away = finger_ - centre_;
  const float distance = glm::length(away);
  const float limit = std::max(move_threshold, 0.0f) * handle_range;
  // With a limit of 120 and the finger 150 away, the centre moves 30 towards it, leaving exactly
  // 120.
  if (distance > limit) centre_ += away / distance * (distance - limit);
  place();
}

void Joystick::pointer_up() {
  if (dragging_) end_drag();
}

void Joystick::end_drag() {
  // Cleared before place(), which centres the handle only when no drag is running.
  dragging_ = false;
  if (background_) background_->object().set_active(false);
  place();
}

void Joystick::set_axis_input(Vec2 axis) {
  const float length = glm::length(axis);
  // The value holds until set again, so a NaN or infinite axis is replaced by zero instead of
  // being kept.
  if (!std::isfinite(length))
    axis_ = Vec2(0.0f);
  else
    axis_ = length > 1.0f ? axis / length : axis;
}

Vec2 Joystick::canvas_size() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    if (const Canvas* canvas = t->object().get<Canvas>()) return canvas->reference_size;
  return kReferenceSize;
}

void Joystick::place() {
  Rect* background = background_.get();
  if (!background) return;
  const Vec2 canvas = canvas_size();
  background->offset = offset_for_centre(*background, centre_, canvas);
  if (Rect* handle = handle_.get()) {
    // The handle is measured from the background's bottom left: on a 300 x 300 background, full
    // right with a range of 120 puts its centre at (270, 150).
    const Vec2 size = rect_size(*background, canvas);
    const Vec2 pushed = dragging_ ? direction() * handle_range : Vec2(0.0f);
    handle->offset = offset_for_centre(*handle, size * 0.5f + pushed, size);
  }
}

}  // namespace fh
