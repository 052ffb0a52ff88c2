#pragma once
// Scene references other parts need: the cameras, the upgrade fill bars, the pool's root and the spot
// where a newly chosen harvester is placed.

#include "platform/joystick.h"
#include "platform/scene.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace fh::game {

class References : public Behaviour, public SingleInstance<References> {
 public:
  Ref<Object> gameCamera;
  Ref<Object> uiCamera;
  Ref<Object> completionCamera;
  Ref<Image> spikeFillBar;
  Ref<Image> speedFillBar;
  Ref<Transform> poolingSystem;
  Ref<Transform> shopHarvesterPosition;
  Ref<Joystick> joystick;

  /// Swaps the game camera and the completion camera.
  void SwitchCompletionCams();
  /// Swaps the game camera and the UI camera.
  void SwitchCameras();

 protected:
  void on_created() override;
};

}  // namespace fh::game
