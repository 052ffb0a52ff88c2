#pragma once
// Vectors and rotations. World convention: y up, +z forward, +x right (left-handed); Euler angles are in
// degrees and are applied Z first, then X, then Y, each about the fixed world axes.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace fh {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Colour = glm::vec4;  // red, green, blue, alpha in 0..1
using Quat = glm::quat;    // unit quaternion; glm stores (w, x, y, z)

/// glm leaves a default-made quaternion uninitialised; say identity when it is meant.
inline constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};

/// The rotation of Euler angles in degrees: about z, then x, then y.
Quat euler(Vec3 degrees);
/// Euler angles of `q` in degrees, each in [0, 360), with the x angle kept within a quarter turn of level
/// (so (120, 0, 0) reads back as (60, 180, 180)); euler(euler_angles(q)) gives q back.
Vec3 euler_angles(Quat q);
/// A rotation of `degrees` about `axis` (need not be unit length).
Quat angle_axis(float degrees, Vec3 axis);
/// The rotation whose forward is `forward` and whose up lies as near `up` as it can. A zero `forward`
/// gives the identity; a `forward` along `up` falls back to world up, and straight up or down is a plain
/// pitch with right staying world right.
Quat look_rotation(Vec3 forward, Vec3 up = kWorldUp);
/// Spherical interpolation along the shorter arc; t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
/// Linear interpolation of rotations along the shorter arc, normalised; t clamped to [0, 1].
Quat nlerp(Quat a, Quat b, float t);
/// Linear interpolation of points; t clamped to [0, 1].
Vec3 lerp(Vec3 a, Vec3 b, float t);
/// Linear interpolation of numbers; t clamped to [0, 1].
float lerp(float a, float b, float t);

// Vector arithmetic, so that callers of the engine need nothing but this header.
inline float dot(Vec2 a, Vec2 b) { return glm::dot(a, b); }
inline float dot(Vec3 a, Vec3 b) { return glm::dot(a, b); }
inline float length(Vec2 v) { return glm::length(v); }
inline float length(Vec3 v) { return glm::length(v); }
inline float distance(Vec3 a, Vec3 b) { return glm::distance(a, b); }
/// `v` at unit length; a zero `v` has no direction and gives NaNs.
inline Vec3 normalize(Vec3 v) { return glm::normalize(v); }
/// An angle in radians as degrees, the unit rotations take.
inline float degrees(float radians) { return glm::degrees(radians); }

}  // namespace fh
