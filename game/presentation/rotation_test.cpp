/*
 * Sends the object's rotation through Euler angles and back, once, on its first frame.
 */
#include "game/presentation/rotation_test.h"

namespace fh::game {

const Register<RotationTest> rotation_test_type("RotationTest");

void RotationTest::on_first_frame() {
  const Vec3 angles = transform().euler_angles();
  transform().set_euler_angles(angles);
}

}  // namespace fh::game
