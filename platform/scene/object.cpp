/*
 * Ties components to their object and passes changes of state on to the world, which does the
 * activating and deactivating. The flags here are set before the world is told.
 */
#include "platform/object.h"

#include "platform/world.h"

namespace fh {

Component::~Component() = default;

Transform& Component::transform() const {
  return object_->transform();
}
World& Component::world() const {
  return object_->world();
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is kept even when the world is not told; attach activates whatever its value,
  // provided the object is active.
  if (!created_ || dying_ || !object_->active_in_hierarchy()) return;
  if (enabled)
    object_->world().activate_component(*this);
  else
    object_->world().deactivate_component(*this);
}

Object::Object(World& world, std::string name) : world_(&world), transform_(*this), name_(std::move(name)) {}

Object::~Object() = default;

void Object::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  world_->refresh_activity(*this);
}

void Object::keep_on_load() {
  // Detached first, so the kept object does not hang below a parent that is not kept.
  if (transform_.parent()) transform_.set_parent(nullptr, true);
  kept_on_load_ = true;
}

HandleTable& Object::handles() const {
  return world_->handles();
}

Component& Object::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Made without Component::make: its class is found once, here, by its typeid.
  if (!c.type_) c.type_ = &ComponentType::of(typeid(c));
  // Owner and list entry come before the world's calls, so the component can already reach its
  // object there. The reference c survives the move, since only the pointer moves.
  c.object_ = this;
  components_.push_back(std::move(component));
  world_->register_component(c);
  if (active_in_hierarchy_) world_->activate_component(c);
  return c;
}

std::string Object::path() const {
  std::string out = name_;
  // Built from the leaf up: "Leaf", then "Row/Leaf", then "Field/Row/Leaf".
  for (const Transform* up = transform_.parent(); up; up = up->parent())
    out = up->object().name() + "/" + out;
  return out;
}

}  // namespace fh
