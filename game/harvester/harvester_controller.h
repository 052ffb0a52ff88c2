#pragma once
// Drives the current harvester from the on-screen joystick, and carries it into and out of the shops'
// stands while the player's control is suspended.

#include <vector>

#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace fh::game {

class HarvesterController : public Behaviour {
 public:
  Ref<Joystick> joystick;
  Ref<RigidBody> rb;
  float forwardSpeed = 0.0f;
  float rotationSpeed = 0.0f;
  Ref<Transform> spikeObject;
  /// The wheels, spun about their own x axis.
  std::vector<Ref<Transform>> rotationObjects;
  Vec3 currentVel{0.0f};
  /// The desired heading, unit length and level; kept while the stick rests near its centre.
  Vec3 direction{0.0f};
  /// A move into or out of a stand is running.
  bool isCoroutineRunning = false;
  /// The deck is carrying the harvester to the next field.
  bool carried = false;

  /// Speeds from the current harvester's upgrade data.
  void GetSpeed();
  /// The spike's local scale becomes (spike size, 1, 1).
  void GetSpikeSize();
  void RotateWheels(float touchMagnitude);
  /// While carried the harvester moves with what carries it alone: no drive of its own, and a body that
  /// follows its transform from now on. The player's stick drives again once it is set down.
  void SetCarried(bool state);
  /// Carries the current harvester to `target` in 0.6 s: the target's local position taken as a world
  /// position, its world rotation. `lockMovement` keeps the joystick away afterwards; otherwise the
  /// player gets it back and the camera follows again. While the harvester is carried the move waits
  /// until it is set down; should the deck set off during the move, the move rides with it, the target
  /// carried as far as the deck has gone. Start it on the caller's behaviour.
  Routine MoveHarvesterRoutine(Ref<Transform> target, bool lockMovement);

 protected:
  void on_first_frame() override;
  void on_fixed_step() override;
};

}  // namespace fh::game
