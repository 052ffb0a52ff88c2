/*
 * On each fixed step, turns the harvester toward the joystick and then, if the stick is pushed far
 * enough, moves its transform directly. Without a joystick the step does nothing.
 */
#include "game/harvester/harvester_controller2.h"

#include "game/harvester/steering.h"

namespace fh::game {
namespace {

constexpr float kTurnFactor = 20.0f;
constexpr float kDriveThreshold = 0.1f;

}  // namespace

const Register<HarvesterController2> harvester_controller2_type("HarvesterController2", [](auto& f) {
  f.field("joystick", &HarvesterController2::joystick);
  f.field("forwardSpeed", &HarvesterController2::forwardSpeed);
  f.field("rotationSpeed", &HarvesterController2::rotationSpeed);
  f.field("rotationObjects", &HarvesterController2::rotationObjects);
});

void HarvesterController2::on_fixed_step() {
  if (!joystick) return;
  const Vec2 stick = joystick->direction();
  const float m = dot(stick, stick);
  const float dt = world().clock().delta();
  TurnTowardStick(transform(), stick, m, rotationSpeed, kTurnFactor, dt, direction, currentVel);
  // Since m is a squared length, driving starts at a push of about 0.32 but turning already at
  // 0.1: a push of 0.2 gives m = 0.04, which turns the harvester on the spot.
  if (m > kDriveThreshold) {
    const Vec3 f = transform().forward();
    // Once per step and not scaled by time: this drive's speeds are per step.
    transform().translate(f * m * forwardSpeed * (2.0f - length(f - direction)), Space::Self);
  }
}

}  // namespace fh::game
