#pragma once
// Reads its object's rotation as Euler angles and sets it back from them when it starts: the rotation
// is unchanged (to float precision), which shows the angles read back the rotation they came from.

#include "platform/scene.h"

namespace fh::game {

class RotationTest : public Behaviour {
 protected:
  void on_first_frame() override;
};

}  // namespace fh::game
