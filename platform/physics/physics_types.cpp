// How asset files name the colliders, the rigid body and their fields.

#include "platform/physics.h"
#include "platform/registry.h"

namespace fh {

// The kinematic flag is set through set_kinematic in code; asset files name the member itself.
struct RigidBodyFields {
  static constexpr bool RigidBody::*kinematic = &RigidBody::kinematic_;
};

namespace {

const Register<BoxCollider> box_collider_type("BoxCollider", [](auto& f) {
  f.field("isTrigger", &BoxCollider::is_trigger);
  f.field("center", &BoxCollider::center);
  f.field("size", &BoxCollider::size);
});
const Register<SphereCollider> sphere_collider_type("SphereCollider", [](auto& f) {
  f.field("isTrigger", &SphereCollider::is_trigger);
  f.field("center", &SphereCollider::center);
  f.field("radius", &SphereCollider::radius);
});
const Register<RigidBody> rigid_body_type("RigidBody", [](auto& f) {
  f.field("mass", &RigidBody::mass);
  f.field("useGravity", &RigidBody::use_gravity);
  f.field("isKinematic", RigidBodyFields::kinematic);
  f.field("freezeRotation", &RigidBody::freeze_rotation);
});

}  // namespace

}  // namespace fh
