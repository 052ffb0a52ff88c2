#include "runtime/input_tap.h"

#include "platform/joystick.h"
#include "platform/world.h"

namespace fh {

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
  Clock& clock = world_.clock();
  if (!paused_) {
    resume_scale_ = clock.time_scale();
    clock.set_time_scale(0.0f);
  } else {
    clock.set_time_scale(resume_scale_);
  }
  paused_ = !paused_;
}

void InputTap::focus(bool paused) {
  InputEvent event;
  event.kind = InputEvent::Kind::Focus;
  event.paused = paused;
  tell(event);
  world_.app_pause(paused);
}

}  // namespace fh
