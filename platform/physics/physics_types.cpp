// How asset files name the colliders and their fields.

#include "platform/physics.h"
#include "platform/registry.h"

namespace fh {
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

}  // namespace

void link_physics_types() {}

}  // namespace fh
