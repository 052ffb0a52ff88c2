// Physics on Bullet. Each collider that is not a solid part of a body has a Bullet collision object of its
// own: static colliders sit still until their transform tells them it changed, and triggers riding a body
// follow their transforms every step. A rigid body is one Bullet body whose compound shape holds its solid
// colliders. Static triggers stay out of Bullet's broadphase: a grid of our own finds the ones near each
// mover. Nothing here calls game code from inside Bullet: contacts are read off the manifolds after the
// step.

#include "platform/physics.h"

#include <string>

#include "engine.h"
#include "platform/scratch.h"
#include "platform/world.h"

namespace fh {

using physics_detail::Engine;

// --- Physics ------------------------------------------------------------------------------------------

Physics::Physics(World& world) : world_(world), engine_(std::make_unique<Engine>()) {
  world_.add_system(*this, Slot::Physics);
}

Physics::~Physics() {
  world_.remove_system(*this);
}

void Physics::ignore_layer_collision(int a, int b, bool ignore) {
  if (!physics_detail::layer_in_range(a) || !physics_detail::layer_in_range(b)) {
    log::error("Physics::ignore_layer_collision(" + std::to_string(a) + ", " + std::to_string(b) +
               "): layers are 0..31; nothing changed");
    return;
  }
  auto set = [&](int from, int to) {
    if (ignore)
      engine_->meets[from] &= ~(1u << to);
    else
      engine_->meets[from] |= 1u << to;
  };
  set(a, b);
  set(b, a);
}

bool Physics::layers_collide(int a, int b) const {
  return (engine_->meets[physics_detail::layer_index(a)] & physics_detail::layer_bit(b)) != 0;
}

Vec3 Physics::gravity() const {
  return engine_->gravity;
}

void Physics::set_gravity(Vec3 gravity) {
  engine_->gravity = gravity;
  engine_->dynamics.setGravity(physics_detail::to_bt(gravity));
}

std::size_t Physics::collider_count() const {
  return engine_->shapes.size();
}

std::size_t Physics::overlap_count() const {
  return engine_->overlaps.size();
}

void Physics::after_fixed_step() {
  engine_->step(world_.clock().delta());
  dispatch();
}

void Physics::dispatch() {
  // Handlers may move things and so add reports for the next step: these are told from a list of their own.
  Scratch<physics_detail::Report> reports(engine_->told);
  reports.items.swap(engine_->reports);
  auto tell = [&](Object* object, Collider& other, bool enter) {
    if (!object || !object->active_in_hierarchy()) return;
    Scratch<Ref<Component>> listeners(engine_->listeners);
    for (const auto& component : object->components()) listeners.items.emplace_back(component.get());
    for (const Ref<Component>& ref : listeners.items) {
      Component* c = ref.get();
      // A handler earlier in the walk may have switched the object off or destroyed a neighbour.
      if (!c || !c->created_ || c->dying_ || !object->active_in_hierarchy()) continue;
      if (enter)
        c->on_trigger_enter(other);
      else
        c->on_trigger_exit(other);
    }
  };
  for (const physics_detail::Report& r : reports.items) {
    if (!engine_->still_holds(r)) continue;
    Collider& a = *r.a.get();
    Collider& b = *r.b.get();
    Object* a_body = r.a_body.get();
    Object* b_body = r.b_body.get();
    tell(&a.object(), b, r.enter);
    if (a_body != &a.object()) tell(a_body, b, r.enter);
    tell(&b.object(), a, r.enter);
    if (b_body != &b.object()) tell(b_body, a, r.enter);
  }
}

}  // namespace fh
