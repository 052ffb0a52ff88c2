#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace fh {
namespace {

// Shorter than this, a vector no longer names a direction worth trusting.
constexpr float kTinyLength = 1e-6f;
// Forward this close to vertical counts as gimbal lock. Float noise leaves up to about 5e-7 of level
// component on a rotation pitched exactly ±90, and dropping roll up here costs no more than that.
constexpr float kGimbalLevel = 4e-6f;

float clamp01(float t) {
  return std::clamp(t, 0.0f, 1.0f);
}

// Into [0, 360). A hair below zero rounds up to exactly 360 when shifted, so that case folds back to 0.
float wrap_degrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  return wrapped < 360.0f ? wrapped : 0.0f;
}

}  // namespace

Quat euler(Vec3 degrees) {
  return angle_axis(degrees.y, kWorldUp) * angle_axis(degrees.x, kWorldRight) *
         angle_axis(degrees.z, kWorldForward);
}

Vec3 euler_angles(Quat q) {
  q = glm::normalize(q);
  // glm indexes [column][row]; the columns are where right, up and forward end up.
  const glm::mat3 m = glm::mat3_cast(q);
  const Vec3 right = m[0];
  const Vec3 forward = m[2];

  // Pitch and yaw are where forward points. Pitch comes from atan2 rather than asin(-forward.y): asin
  // loses half its digits next to ±90, which would break the round trip exactly where it matters most.
  const float level = std::hypot(forward.x, forward.z);
  const float pitch = std::atan2(-forward.y, level);
  if (level < kGimbalLevel) {
    // Gimbal lock: looking straight up or down, yaw and roll turn about the same axis. Roll is dropped
    // and yaw reads the whole turn off the right axis.
    return {wrap_degrees(glm::degrees(pitch)), wrap_degrees(glm::degrees(std::atan2(-right.z, right.x))),
            0.0f};
  }
  const float yaw = std::atan2(forward.x, forward.z);

  // Roll is whatever turn about z remains once pitch and yaw are undone. Reading it off the matrix instead
  // would pick up noise independent of yaw's near gimbal lock, and the two errors would not cancel.
  const Quat rest = glm::conjugate(glm::angleAxis(yaw, kWorldUp) * glm::angleAxis(pitch, kWorldRight)) * q;
  const float roll = 2.0f * std::atan2(rest.z, rest.w);
  return {wrap_degrees(glm::degrees(pitch)), wrap_degrees(glm::degrees(yaw)),
          wrap_degrees(glm::degrees(roll))};
}

Quat angle_axis(float degrees, Vec3 axis) {
  const float length = glm::length(axis);
  if (length < kTinyLength) return kIdentity;
  return glm::angleAxis(glm::radians(degrees), axis / length);
}

Quat look_rotation(Vec3 forward, Vec3 up) {
  const float length = glm::length(forward);
  if (length < kTinyLength) return kIdentity;
  const Vec3 z = forward / length;

  // Looking along `up` leaves no right axis. Fall back to world up, so the turn about it stays what the
  // world would give; looking straight up or down the world, keep world right, as a plain pitch would.
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) <= kTinyLength * glm::length(up)) x = glm::cross(kWorldUp, z);
  if (glm::length(x) < kTinyLength) x = kWorldRight - glm::dot(kWorldRight, z) * z;
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat slerp(Quat a, Quat b, float t) {
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::slerp(a, b, clamp01(t)));
}

Quat nlerp(Quat a, Quat b, float t) {
  if (glm::dot(a, b) < 0.0f) b = -b;
  t = clamp01(t);
  return glm::normalize(a * (1.0f - t) + b * t);
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)};
}

// std::lerp lands exactly on b at t = 1, which a + (b - a) * t does not promise.
float lerp(float a, float b, float t) {
  return std::lerp(a, b, clamp01(t));
}

}  // namespace fh
