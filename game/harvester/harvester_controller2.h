#pragma once
// An alternative drive that moves the transform directly, with no rigid body; the scene may use it for a
// harvester without physics. Nothing else in the game refers to it.

#include <vector>

#include "platform/joystick.h"
#include "platform/scene.h"

namespace fh::game {

class HarvesterController2 : public Behaviour {
 public:
  Ref<Joystick> joystick;
  float forwardSpeed = 0.0f;
  float rotationSpeed = 0.0f;
  std::vector<Ref<Transform>> rotationObjects;
  Vec3 currentVel{0.0f};
  Vec3 direction{0.0f};

 protected:
  void on_fixed_step() override;
};

}  // namespace fh::game
