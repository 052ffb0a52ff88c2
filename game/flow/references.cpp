/*
 * Binds the scene's shared references to their registered names and switches between cameras by
 * toggling which of two objects is active. No separate mode is stored: with one of a pair shown, a
 * second call undoes the first.
 */
#include "game/flow/references.h"

namespace fh::game {
namespace {

// Shows `first` and hides `second` when `first` is hidden, and the other way round.
void swap_cameras(Object& first, Object& second) {
  // The first camera's own flag alone decides. If both start active, the first is hidden and the
  // second stays.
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
  f.required("gameCamera", &References::gameCamera);
  f.required("uiCamera", &References::uiCamera);
  f.required("completionCamera", &References::completionCamera);
  f.required("spikeFillBar", &References::spikeFillBar);
  f.required("speedFillBar", &References::speedFillBar);
  f.required("poolingSystem", &References::poolingSystem);
  f.required("shopHarvesterPosition", &References::shopHarvesterPosition);
  f.required("joystick", &References::joystick);
});

void References::on_created() {
  claim_instance();
}

void References::SwitchCompletionCams() {
  swap_cameras(*gameCamera, *completionCamera);
}

void References::SwitchCameras() {
  swap_cameras(*gameCamera, *uiCamera);
}

}  // namespace fh::game
