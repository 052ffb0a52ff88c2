#pragma once
// Colliders: the shapes physics gives bodies and trigger volumes. Switching a collider off
// (set_enabled) takes it out of every contact.

#include "platform/math.h"
#include "platform/object.h"

namespace fh {

class Collider : public Component {
 public:
  /// A trigger reports contacts and never pushes anything.
  bool is_trigger = false;
  /// Centre of the shape in the object's local space.
  Vec3 center{0.0f};
};

class BoxCollider : public Collider {
 public:
  /// Full extent along the local axes, before the object's scale.
  Vec3 size{1.0f};
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

}  // namespace fh
