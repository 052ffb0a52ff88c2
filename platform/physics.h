#pragma once
// Physics: colliders, rigid bodies, trigger reports and which layers meet. Switching a collider off
// (set_enabled, or deactivating its object) takes it out of every contact.
//
// Once per fixed step, after the fixed-step hooks, the world's Physics reads the poses code left in the
// transforms (static colliders and kinematic bodies follow them; a dynamic body moved by code is
// teleported), advances the simulation by the fixed step, writes dynamic bodies' poses back to their
// transforms and then reports trigger contacts through Component::on_trigger_enter / on_trigger_exit.

#include <cstddef>
#include <memory>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/system.h"

namespace fh {

class RigidBody;
class World;
namespace physics_detail {
struct Shape;
struct Body;
struct Engine;
}  // namespace physics_detail

/// A shape for contacts. Without a RigidBody on its object or an ancestor it is static: it stays where
/// its transform puts it and meets only colliders that move with a body. Colliders on an object below a
/// body are parts of that body. Size and centre are scaled by the object's world scale.
///
/// Changes made by code take effect at the next physics step, with one exception kept for the sake of
/// large fields: a static collider reads its fields (is_trigger, center, size, radius) at the first step
/// after it is enabled and then only when its transform changes (or it is enabled again). Colliders
/// moving with a body read theirs every step. A static collider whose transform stays as it is costs
/// nothing per step: the transform (its own or an ancestor's, moved, turned, scaled or re-parented)
/// tells physics when it changes.
class Collider : public Component {
 public:
  ~Collider() override;

  /// A trigger reports contacts and never pushes anything.
  bool is_trigger = false;
  /// Centre of the shape in the object's local space.
  Vec3 center{0.0f};

  /// The body this collider moves with: a RigidBody on its object or the nearest ancestor, or null for a
  /// static collider. Only an enabled body on an active object counts.
  RigidBody* attached_body() const;

 protected:
  Collider() = default;
  void on_enabled() override;
  void on_disabled() override;

 private:
  friend class Physics;
  friend struct physics_detail::Engine;
  physics_detail::Shape* shape_ = nullptr;  // while it takes part in physics
};

class BoxCollider : public Collider {
 public:
  /// Full extent along the local axes, before the object's scale.
  Vec3 size{1.0f};
};

class SphereCollider : public Collider {
 public:
  /// Before the object's scale; the largest axis of the world scale applies.
  float radius = 0.5f;
};

/// Makes its object (and the colliders on it and below it) move as one body. Dynamic: the solver moves it
/// under gravity and contacts, and its pose is written back to the transform after each physics step.
/// Kinematic: code moves the transform and the body follows, pushing dynamic bodies and meeting static
/// colliders. Bodies never fall asleep, so a resting body still meets triggers. The centre of mass is the
/// object's origin.
class RigidBody : public Component {
 public:
  ~RigidBody() override;

  /// Above 0; a dynamic body with less is refused with an error and moves as mass 1.
  float mass = 1.0f;
  bool use_gravity = true;
  /// Rotation stays as the transform says; the solver never turns the body (movers steered by code).
  bool freeze_rotation = false;
  // Changes to these fields take effect at the next physics step.

  bool is_kinematic() const { return kinematic_; }
  /// Takes effect at once (a no-op when nothing changes): the velocity starts from zero either way, so a
  /// set_velocity right after making the body dynamic is what it moves with in the next step.
  void set_kinematic(bool kinematic);

  /// World units per second: for a kinematic body, the speed of its last move.
  Vec3 velocity() const;
  /// On a dynamic body, replaces what the solver gave it; a kinematic body keeps moving with its transform.
  void set_velocity(Vec3 velocity);

 protected:
  void on_enabled() override;
  void on_disabled() override;

 private:
  friend class Physics;
  friend struct physics_detail::Engine;
  friend struct RigidBodyFields;
  bool kinematic_ = false;
  Vec3 velocity_{0.0f};                   // kept while the body is not in physics
  physics_detail::Body* body_ = nullptr;  // while it takes part in physics
};

/// The physics world of a World: a System service, made on first use (world.service<Physics>()), that the
/// colliders and bodies join when they are enabled on an active object and leave when disabled/destroyed.
///
/// Trigger reports: a pair of colliders is reported when at least one is a trigger, at least one moves
/// with a body, they move with different bodies and their layers collide; two static colliders never
/// meet. Enter comes in the physics step the shapes first overlap, exit in the first one they no longer
/// do, each once per pair, exits before enters. Overlaps are judged on the poses a step starts from (where
/// code left kinematic movers), so a dynamic body's own move in a step shows in the next one's reports. Both
/// sides hear each report: every component on each collider's object and on its body's object (if that is
/// another one), disabled components included, as long as the object is active. Reports are gathered first
/// and handed out afterwards, so a handler may switch colliders off, deactivate or destroy objects and add
/// bodies; a report whose pair has ended meanwhile is dropped. A collider that leaves physics (disabled,
/// deactivated, destroyed) while it overlaps something gets no exit for it, and neither does the other side;
/// enabled again inside, it is reported entering again. Likewise a pair that stops qualifying (its body
/// removed, its layers set to ignore each other) ends without an exit.
class Physics : public System {
 public:
  explicit Physics(World& world);
  ~Physics() override;

  /// Stops (or restores) collisions and trigger reports between two layers (Object::layer(), 0..31), both
  /// orders. A layer outside 0..31 is refused with an error.
  void ignore_layer_collision(int a, int b, bool ignore = true);
  bool layers_collide(int a, int b) const;

  /// Default (0, -9.81, 0).
  Vec3 gravity() const;
  void set_gravity(Vec3 gravity);

  /// Colliders taking part, static and moving (for tools and tests).
  std::size_t collider_count() const;
  /// Pairs overlapping as of the last physics step.
  std::size_t overlap_count() const;

  void after_fixed_step() override;

 private:
  friend class Collider;
  friend class RigidBody;
  /// Hands out the reports the last step gathered.
  void dispatch();

  World& world_;
  std::unique_ptr<physics_detail::Engine> engine_;
};

}  // namespace fh
