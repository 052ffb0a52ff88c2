#pragma once
// Turns the reel at the front of a harvester as the harvester drives: as far round as its bats would
// roll along the ground it covers, forward or back, so a standing harvester's reel stands still.

#include "platform/scene.h"

namespace fh::game {

class ReelSpin : public Behaviour {
 public:
  /// The reel, turned about its own x axis.
  Ref<Transform> reel;

 protected:
  void on_first_frame() override;
  void on_frame() override;

 private:
  Vec3 last_{0.0f};
};

}  // namespace fh::game
