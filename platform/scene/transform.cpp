/*
 * Keeps each transform's local pose and derives its world pose through the parent chain, caching
 * only the matrix. Setters store a local value and mark the subtree dirty; the next matrix read
 * recomputes what it needs, ancestors first. World-space setters convert into the parent's frame
 * and go through the local setters, while moves in the hierarchy are handed to the world, which
 * owns the root list.
 */
#include "platform/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/object.h"
#include "platform/world.h"

namespace fh {

// Cuts the first name off the caller's path: "arm/hand" returns "arm" and leaves "hand", then
// "hand" leaves an empty path.
std::string_view take_path_name(std::string_view& path) {
  const std::size_t slash = path.find('/');
  const std::string_view name = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  return name;
}

void Transform::invalidate() {
  // A dirty transform's subtree is dirty already, so the walk stops there. Its watchers have heard: a
  // transform goes clean only when its matrix is worked out, and only then can it go dirty again.
  if (world_dirty_) return;
  // Set before the watchers run, so one that moves this transform without reading its matrix stops
  // at the check above instead of recursing.
  world_dirty_ = true;
  for (TransformWatcher* w = watchers_; w; w = w->next_) w->on_transform_changed(*this);
  for (Transform* child : children_) child->invalidate();
}

void Transform::add_watcher(TransformWatcher& watcher) {
  watcher.next_ = watchers_;
  watchers_ = &watcher;
  // Clean from here on, so that the next change is one the watchers hear.
  local_to_world();
}

void Transform::remove_watcher(TransformWatcher& watcher) {
  // Walks the links rather than the watchers, so unlinking the head needs no special case. An
  // unregistered watcher changes nothing.
  for (TransformWatcher** at = &watchers_; *at; at = &(*at)->next_)
    if (*at == &watcher) {
      *at = watcher.next_;
      watcher.next_ = nullptr;
      return;
    }
}

void Transform::set_local_position(Vec3 p) {
  local_position_ = p;
  invalidate();
}

void Transform::set_local_rotation(Quat q) {
  local_rotation_ = glm::normalize(q);
  invalidate();
}

void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  invalidate();
}

const glm::mat4& Transform::local_to_world() const {
  if (world_dirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_);
    local = glm::scale(local, local_scale_);
    // The recursion cleans every ancestor too, so a clean transform has no dirty ancestor;
    // invalidate relies on this when it stops early.
    world_matrix_ = parent_ ? parent_->local_to_world() * local : local;
    world_dirty_ = false;
  }
  return world_matrix_;
}

Vec3 Transform::position() const {
  return parent_ ? Vec3(local_to_world()[3]) : local_position_;
}

void Transform::set_position(Vec3 p) {
  set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(Quat q) {
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::set_position_and_rotation(Vec3 p, Quat q) {
  set_position(p);
  set_rotation(q);
}

// Multiplies scales per axis and ignores rotations between levels, so it is only approximate when
// a rotated child sits under an unevenly scaled parent.
Vec3 Transform::lossy_scale() const {
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  const Quat turn = angle_axis(degrees, axis);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  if (space == Space::Self)
    set_local_rotation(local_rotation_ * turn);
  else
    set_rotation(turn * rotation());
}

void Transform::translate(Vec3 delta, Space space) {
  // Only rotation is applied to a Self delta, so scale does not stretch the distance.
  set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::set_parent(Transform* parent, bool keep_world_pose) {
  if (keep_world_pose) {
    // The new local pose is worked out before the move, so hooks the move sets off see the final pose.
    const Vec3 p = position();
    const Quat q = rotation();
    const Vec3 s = lossy_scale();
    const Vec3 ps = parent ? parent->lossy_scale() : Vec3(1.0f);
    local_position_ = parent ? parent->inverse_transform_point(p) : p;
    local_rotation_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * q) : q;
    // World scale 3 under a parent scale of 2 gives local 1.5. An axis where the parent's scale is
    // zero keeps the world value, avoiding a division by zero.
    local_scale_ = Vec3(ps.x != 0.0f ? s.x / ps.x : s.x, ps.y != 0.0f ? s.y / ps.y : s.y,
                        ps.z != 0.0f ? s.z / ps.z : s.z);
    invalidate();
  }
  object_->world().reparent(*this, parent);
}

std::size_t Transform::sibling_index() const {
  const auto& siblings = parent_ ? parent_->children_ : object_->world().roots();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == this) return i;
  return 0;
}

// Takes the first child matching each name and never backtracks to a later sibling of the same
// name. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const std::string_view name = take_path_name(path);
    const Transform* next = nullptr;
    for (const Transform* child : at->children_)
      if (child->object().name() == name) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<Transform*>(at);
}

bool Transform::is_child_of(const Transform& ancestor) const {
  for (const Transform* t = parent_; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

}  // namespace fh
