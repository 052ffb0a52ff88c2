#pragma once
// Turns its object toward a target every frame, such as the arrow that points at the collection point.

#include "platform/scene.h"

namespace fh::game {

class LookAt : public Behaviour {
 public:
  Ref<Transform> target;
  Vec3 dir{0.0f};
  float multiplier = 1.0f;

 protected:
  void on_frame() override;
};

}  // namespace fh::game
