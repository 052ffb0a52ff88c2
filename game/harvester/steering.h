#pragma once
// How both drives steer: the heading is smoothed toward the stick's direction with critical damping.

#include "platform/math.h"
#include "platform/transform.h"

namespace fh::game {

/// Moves `current` toward `target` with smooth time `smoothTime` (at least 0.0001 s), the change per
/// call limited to `maxSpeed` × `smoothTime`; `velocity` carries the state from one call to the next.
/// Never overshoots: a result past the target is the target, with the velocity cleared.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);

/// A stick pushed less than this (squared length) turns nothing: both drives share the band.
inline constexpr float kTurnBand = 0.01f;

/// One step of turning `harvester` toward the stick `stick` (of squared length `m`): `direction` becomes
/// the stick's level direction and the heading swings toward it, fastest when it must turn furthest.
/// `turnFactor` scales how fast. Inside the turn band nothing changes.
void TurnTowardStick(Transform& harvester, Vec2 stick, float m, float rotationSpeed, float turnFactor,
                     float dt, Vec3& direction, Vec3& currentVel);

}  // namespace fh::game
