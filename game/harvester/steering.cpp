/*
 * Turns a harvester by smoothing its forward vector toward the stick's direction and facing it
 * along the result. The caller owns the heading and velocity, and must keep both between steps.
 */
#include "game/harvester/steering.h"

#include <algorithm>

namespace fh::game {

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling it: a smooth time of 0.1 and a step of 0.02 give x = 0.4
  // and e = 0.670.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  const float maxChange = maxSpeed * smoothTime;
  if (const float size = length(change); size > maxChange && size > 0.0f) change *= maxChange / size;
  const Vec3 shiftedTarget = current - change;
  const Vec3 t = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * t) * e;
  Vec3 result = shiftedTarget + (change + t) * e;
  if (dot(target - current, result - target) > 0.0f) {
    result = target;
    velocity = Vec3(0.0f);
  }
  return result;
}

void TurnTowardStick(Transform& harvester, Vec2 stick, float m, float rotationSpeed, float turnFactor,
                     float dt, Vec3& direction, Vec3& currentVel) {
  // This also keeps a centred stick's zero vector away from normalize.
  if (m <= kTurnBand) return;
  direction = normalize(Vec3(stick.x, 0.0f, stick.y));
  const Vec3 f = harvester.forward();
  // The length is 0 when aligned, about 1.41 at a right angle and 2 when reversed, so the speed
  // limit shrinks as the heading closes in.
  const float maxSpeed = m * (rotationSpeed * dt) * (length(f - direction) * turnFactor);
  const Vec3 heading = SmoothDamp(f, direction, currentVel, 0.1f, maxSpeed, dt);
  // Turning straight round can pass through a zero heading for one step; keep the old one then.
  if (dot(heading, heading) > 1e-12f) harvester.set_rotation(look_rotation(heading, kWorldUp));
}

}  // namespace fh::game
