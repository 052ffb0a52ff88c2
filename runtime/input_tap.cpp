#include "runtime/input_tap.h"

#include "platform/joystick.h"
#include "platform/world.h"
#include "runtime/pointer.h"

namespace fh {

std::uint8_t InputTap::add_pointer(Pointer& pointer) {
  pointers_.push_back(&pointer);
  return pointers_made_++;
}

void InputTap::forget(Pointer& pointer) {
  std::erase(pointers_, &pointer);
}

void InputTap::set_axis(Joystick& stick, Vec2 axis) {
  InputEvent event;
  event.kind = InputEvent::Kind::Axis;
  event.point = axis;
  tell(event);
  stick.set_axis_input(axis);
}

void InputTap::toggle_pause() {
  InputEvent event;
  event.kind = InputEvent::Kind::Pause;
  tell(event);
  paused_ = !paused_;
  if (paused_) {
    // A finger on the stick or a button when the game stops must not hold on under the paused screen.
    for (Pointer* pointer : pointers_) pointer->let_go();
  }
  world_.clock().set_held(paused_);
  world_.app_pause(paused_);
}

void InputTap::focus(bool paused) {
  InputEvent event;
  event.kind = InputEvent::Kind::Focus;
  event.paused = paused;
  tell(event);
  world_.app_pause(paused);
}

}  // namespace fh
