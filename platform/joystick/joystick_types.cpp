// How asset files name the on-screen joystick and its fields.

#include "platform/joystick.h"
#include "platform/registry.h"

namespace fh {
namespace {

const Register<Joystick> joystick_type("Joystick", [](auto& f) {
  f.field("handleRange", &Joystick::handle_range);
  f.field("deadZone", &Joystick::dead_zone);
  f.field("moveThreshold", &Joystick::move_threshold);
  f.field("showBackgroundAtStart", &Joystick::show_background_at_start);
});

}  // namespace

void link_joystick_types() {}

}  // namespace fh
