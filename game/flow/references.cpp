/*
 * Toggles the game camera against one of two other cameras, and registers the scene references as
 * named fields.
 */
#include "game/flow/references.h"

namespace fh::game {
namespace {

// Shows `first` and hides `second` when `first` is hidden, and the other way round.
void swap_cameras(Object& first, Object& second) {
  // Only the first camera's own flag is read: if both are on, the first goes off and the second
  // stays on.
  if (first.active_self()) {
    first.set_active(false);
    second.set_active(true);
  } else {
    first.set_active(true);
    second.set_active(false);
  }
}

}  // namespace

const Register<References> references_type("References", [](auto& f) {
  f.field("gameCamera", &References::gameCamera);
  f.field("uiCamera", &References::uiCamera);
  f.field("completionCamera", &References::completionCamera);
  f.field("spikeFillBar", &References::spikeFillBar);
  f.field("speedFillBar", &References::speedFillBar);
  f.field("poolingSystem", &References::poolingSystem);
  f.field("shopHarvesterPosition", &References::shopHarvesterPosition);
  f.field("joystick", &References::joystick);
});

void References::on_created() {
  claim_instance();
}

void References::SwitchCompletionCams() {
  swap_cameras(*gameCamera, *completionCamera);
}

// Both switches share gameCamera, so undo one before using the other: SwitchCameras followed by
// SwitchCompletionCams turns gameCamera back on and leaves uiCamera on too.
void References::SwitchCameras() {
  swap_cameras(*gameCamera, *uiCamera);
}

}  // namespace fh::game
