#pragma once
// A collected item: when the pool hands it to the harvester it registers on the stack, jumps into the bin,
// falls briefly as a body and settles at a random spot inside the bin.

#include "platform/physics.h"
#include "platform/scene.h"

namespace fh::game {

class AnimateMaterials : public Behaviour {
 public:
  /// The body the item has between landing and settling.
  Ref<RigidBody> rb;

  /// Settles the item in the bin; called by name 0.2 s after it lands.
  void DisableRigidBody();

 protected:
  void on_first_frame() override;
  void on_enabled() override;

 private:
  void Land();
};

}  // namespace fh::game
