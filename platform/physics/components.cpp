// The collider and rigid body components: they join physics while enabled.

#include "engine.h"
#include "platform/world.h"

namespace fh {

using physics_detail::Engine;

// --- Components ---------------------------------------------------------------------------------------

Collider::~Collider() {
  // Normally gone already (disabled before destruction); a world torn down frees without hooks.
  if (shape_) shape_->engine->remove_collider(*this);
}

RigidBody* Collider::attached_body() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const auto& component : t->object().components())
      if (auto* body = component->as<RigidBody>(); body && body->active_and_enabled()) return body;
  return nullptr;
}

void Collider::on_enabled() {
  world().service<Physics>().engine_->add_collider(*this);
}

void Collider::on_disabled() {
  if (shape_) shape_->engine->remove_collider(*this);
}

RigidBody::~RigidBody() {
  if (body_) body_->engine->remove_body(*this, false);
}

void RigidBody::on_enabled() {
  world().service<Physics>().engine_->add_body(*this);
}

void RigidBody::on_disabled() {
  if (body_) body_->engine->remove_body(*this, true);
}

void RigidBody::set_kinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  // At once, so that code may hand the body a velocity in the same breath.
  if (body_) body_->engine->configure(*body_);
}

Vec3 RigidBody::velocity() const {
  return body_ ? physics_detail::to_vec(body_->object->getLinearVelocity()) : velocity_;
}

void RigidBody::set_velocity(Vec3 velocity) {
  velocity_ = velocity;
  if (body_ && !body_->kinematic) body_->object->setLinearVelocity(physics_detail::to_bt(velocity));
}

}  // namespace fh
