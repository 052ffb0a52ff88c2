#include "game/harvester/harvester_controller.h"

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/harvester/harvester_manager.h"
#include "game/harvester/steering.h"
#include "game/presentation/gameplay_camera.h"
#include "platform/ui.h"

namespace fh::game {
namespace {

constexpr float kTurnFactor = 30.0f;
constexpr float kDriveThreshold = 0.15f;
constexpr float kWheelDegrees = 1000.0f;
constexpr float kStandSeconds = 0.6f;

}  // namespace

const Register<HarvesterController> harvester_controller_type("HarvesterController", [](auto& f) {
  f.required("rb", &HarvesterController::rb);
  f.required("spikeObject", &HarvesterController::spikeObject);
  f.required("rotationObjects", &HarvesterController::rotationObjects);
});

void HarvesterController::on_first_frame() {
  if (References* refs = References::Instance()) joystick = refs->joystick;
  GetSpeed();
  GetSpikeSize();
}

void HarvesterController::GetSpeed() {
  const HarvesterUpgradeData& upgrades = *HarvesterManager::Instance()->harvesterUpgradeData;
  forwardSpeed = upgrades.GetMovementSpeed();
  rotationSpeed = upgrades.GetRotationSpeed();
}

void HarvesterController::GetSpikeSize() {
  const float size = HarvesterManager::Instance()->harvesterUpgradeData->GetSpikeSize();
  // Only the x scale follows the upgrade.
  spikeObject->set_local_scale({size, 1.0f, 1.0f});
}

void HarvesterController::RotateWheels(float touchMagnitude) {
  // At 0.02 s and magnitude 0.5 the wheels turn 0.02 * 0.5 * 1000 = 10 degrees.
  const float degrees = world().clock().delta() * touchMagnitude * kWheelDegrees;
  for (const Ref<Transform>& wheel : rotationObjects) wheel->rotate(kWorldRight, degrees, Space::Self);
}

void HarvesterController::SetCarried(bool state) {
  carried = state;
  if (carried) rb->set_kinematic(true);
}

void HarvesterController::on_fixed_step() {
  if (!joystick || carried) {
    rb->set_kinematic(true);
    return;
  }
  const Vec2 stick = joystick->direction();
  // The squared length, not the length, scales turning and speed throughout.
  const float m = dot(stick, stick);
  const float dt = world().clock().delta();

  TurnTowardStick(transform(), stick, m, rotationSpeed, kTurnFactor, dt, direction, currentVel);

  if (m > kDriveThreshold) {
    rb->set_kinematic(false);
    const Vec3 f = transform().forward();
    rb->set_velocity(f * m * forwardSpeed * (2.0f - length(f - direction)));
    RotateWheels(m);
  } else {
    rb->set_kinematic(true);
  }
}

Routine HarvesterController::MoveHarvesterRoutine(Ref<Transform> target, bool lockMovement) {
  if (isCoroutineRunning) co_return;
  const Ref<HarvesterController> self(this);
  HarvesterManager& current = *HarvesterManager::Instance();
  const Ref<Transform> harvester(&current.transform());
  const Ref<Joystick> stick = References::Instance()->joystick;

  if (lockMovement) {
    current.harvesterController->joystick = nullptr;
    if (auto* touchArea = stick->object().get<Image>()) touchArea->set_enabled(false);
  }
  stick->transform().child(0).object().set_active(false);

  isCoroutineRunning = true;
  // The deck may be carrying the harvester, stand and all, to the next field, where the stands' anchors
  // lie once it has arrived: a move from the stand before that would leave the harvester behind.
  while (carried) {
    co_await next_frame();
    if (!self || !harvester) co_return;
  }
  // The deck may also set off while the move runs (NEXT FIELD pressed as the harvester glides into a
  // stand): the move then goes on in the deck's frame, its start and the stand carried as far as the
  // deck has ridden, whose anchors catch up only once it has arrived.
  const auto ridden = [] {
    const LevelManager* levels = LevelManager::Instance();
    return levels ? levels->DeckRide() : Vec3(0.0f);
  };
  const Vec3 startPosition = harvester->position() - ridden();
  const Quat startRotation = harvester->rotation();
  for (Over over(world().clock(), kStandSeconds); over.running();) {
    const float t = over.share();
    harvester->set_position_and_rotation(lerp(startPosition, target->local_position(), t) + ridden(),
                                         nlerp(startRotation, target->rotation(), t));
    over.advance();
    co_await next_frame();
    // The harvester shop may replace this harvester while it is carried.
    if (!self || !harvester) co_return;
  }

  harvester->set_position_and_rotation(target->local_position() + ridden(), target->rotation());
  isCoroutineRunning = false;
  if (HarvesterManager* now = HarvesterManager::Instance()) now->ActivateColliders(true);

  if (!lockMovement) {
    joystick = References::Instance()->joystick;
    if (auto* touchArea = stick->object().get<Image>()) touchArea->set_enabled(true);
    if (GameplayCamera* camera = GameplayCamera::Instance()) camera->follow = true;
  }
}

}  // namespace fh::game
