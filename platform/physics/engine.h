#pragma once
// Inside physics: the Bullet side of colliders and bodies, and the engine that steps them. Only the
// sources in platform/physics/ include this.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/recycler.h"
#include "static_grid.h"

namespace fh::physics_detail {

// Broadphase groups: static solids only ever meet something that moves.
constexpr int kStaticGroup = 1;
constexpr int kMoverGroup = 2;
constexpr int kAllGroups = kStaticGroup | kMoverGroup;

// What a Bullet collision object stands for (its user index); its user pointer is the Shape or the Body.
enum Kind : int { kSolid = 0, kTrigger = 1, kBody = 2 };

inline btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Vec3 to_vec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quat to_quat(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform to_bt(Vec3 position, Quat rotation) {
  return btTransform(to_bt(rotation), to_bt(position));
}

inline bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// "RigidBody on 'Level 0/Deck': ", to start a message about a component.
inline std::string where(const char* type, const Object& object) {
  return std::string(type) + " on '" + object.path() + "': ";
}

inline std::string text(Vec3 v) {
  using log::number;
  return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

inline bool layer_in_range(int layer) {
  return layer >= 0 && layer < 32;
}
// A layer outside 0..31 has been reported when its collider joined; it acts as layer 0.
inline int layer_index(int layer) {
  return layer_in_range(layer) ? layer : 0;
}
inline std::uint32_t layer_bit(int layer) {
  return 1u << layer_index(layer);
}

enum class Geometry { Box, Sphere };

/// A collider taking part in physics. While static it watches its transform, and a change puts it on
/// the engine's list of statics to look at in the next step; a still one is never looked at.
struct Shape final : TransformWatcher {
  // One per collider that joins, so one per landing item: recycled (platform/recycler.h).
  static void* operator new(std::size_t size) { return recycler::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { recycler::release(block, size); }

  Engine* engine = nullptr;
  Collider* collider = nullptr;
  std::uint32_t id = 0;   // order of joining: stable pair keys and report order
  std::size_t index = 0;  // place in Engine::shapes
  // A static's entry in Engine::pending, while `queued` is the engine's current round.
  std::uint64_t queued = 0;
  std::size_t pending_at = 0;
  StaticGrid::Slot grid = StaticGrid::kNone;  // a static trigger's place in Engine::grid
  Geometry kind = Geometry::Box;
  std::unique_ptr<btConvexInternalShape> geometry;
  Body* body = nullptr;  // the body it moves with, or null when static
  bool trigger = false;  // as bound
  // Static solids and triggers riding a body. A static trigger has none: Bullet never sees it, and what
  // it meets is tested on its pose below.
  std::unique_ptr<btCollisionObject> object;
  int part = -1;  // child index in the body's compound, for solid parts
  // What the Bullet side was last made from, to notice what code changed.
  glm::mat4 seen_matrix{0.0f};
  Vec3 seen_center{0.0f};
  Vec3 seen_dims{-1.0f};  // size, or (radius, 0, 0)
  Vec3 seen_scale{0.0f};
  // A solid part's pose in its body's frame, or a static trigger's in the world.
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
  bool told = false;  // a bad size or pose has been logged

  void on_transform_changed(Transform&) override;
};

struct Body {
  static void* operator new(std::size_t size) { return recycler::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { recycler::release(block, size); }

  Engine* engine = nullptr;
  RigidBody* rigid = nullptr;
  std::size_t index = 0;  // place in Engine::bodies
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> object;
  std::vector<Shape*> parts;   // in compound child order
  std::vector<Shape*> riders;  // triggers moving with it
  // The pose last written to (dynamic) or read from (kinematic) the transform.
  Vec3 written_position{0.0f};
  Quat written_rotation = kIdentity;
  // The settings last applied.
  bool kinematic = false;
  bool use_gravity = true;
  bool freeze_rotation = false;
  float mass = 1.0f;
  bool told_mass = false;
  std::uint32_t layers = 0;  // layers of its parts
};

/// A static collider to look at in the next step. A field just built is a long list of these, one per
/// plant: each carries what its collider was bound with, so that the first step compares the collider's
/// fields with it and need not fetch the shape as well.
struct Pending {
  Shape* shape;  // null once it has left physics
  const Collider* collider;
  Vec3 center, dims;
  bool trigger, sphere;
  bool fresh;  // joined since the last step
  bool moved;  // its transform told of a change since the last step
};

/// Two colliders overlapping, the one that joined first as `a`.
struct Pair {
  Shape* a;
  Shape* b;
};

struct Report {
  Ref<Collider> a, b;  // a hears first: the trigger side
  std::uint32_t a_id, b_id;
  Ref<Object> a_body, b_body;
  bool enter;
};

inline bool operator<(const Pair& x, const Pair& y) {
  return x.a->id != y.a->id ? x.a->id < y.a->id : x.b->id < y.b->id;
}
inline bool operator==(const Pair& x, const Pair& y) {
  return x.a == y.a && x.b == y.b;
}

class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* configuration, Engine& engine)
      : btCollisionDispatcher(configuration), engine_(engine) {}
  Engine& engine() const { return engine_; }

 private:
  Engine& engine_;
};

// Static colliders meet only movers (the group masks), and parts of one body never meet each other.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const Body* b0 = body_of(*static_cast<const btCollisionObject*>(p0->m_clientObject));
    return !b0 || b0 != body_of(*static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
  static const Body* body_of(const btCollisionObject& o) {
    if (o.getUserIndex() == kBody) return static_cast<const Body*>(o.getUserPointer());
    return static_cast<const Shape*>(o.getUserPointer())->body;
  }
};

struct Engine {
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void add_body(RigidBody& rb);
  /// Takes the body out; with `rebind` its colliders join the next body up or become static.
  void remove_body(RigidBody& rb, bool rebind);

  void step(float seconds);
  bool still_holds(const Report& r) const;
  /// Applies the body's settings (kinematic, mass, gravity, frozen rotation) and its parts' mass spread.
  void configure(Body& b);

  std::uint32_t meets[32];  // bit j of meets[i]: layers i and j collide
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  PairFilter filter;
  btDefaultCollisionConfiguration configuration;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics;
  std::vector<std::unique_ptr<Shape>> shapes;
  std::vector<std::unique_ptr<Body>> bodies;
  StaticGrid grid;  // static triggers
  /// Statics to look at in the next step: joined, or told by their transform that it changed. A static
  /// collider's fields (size, centre, trigger) are read again only then, so that code may set them
  /// right after adding the collider. Each step starts a new round of the list.
  std::vector<Pending> pending, walking;
  std::uint64_t round = 1;
  std::vector<Pair> overlaps;           // sorted
  std::vector<Pair> touching, entered;  // kept to save allocating each step
  std::vector<Report> reports;
  std::vector<Shape*> walked_shapes;             // scratch of sync_body and remove_body
  std::vector<std::vector<Shape*>> spare_lists;  // emptied part and rider lists of removed bodies
  // Scratch of Physics::dispatch: the step's reports while they are told, and one object's listeners.
  std::vector<Report> told;
  std::vector<Ref<Component>> listeners;
  std::uint32_t next_id = 1;

  void queue(Shape& s, bool moved);

 private:
  static void near_callback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  std::uint32_t layers_of(const btCollisionObject& o) const;
  bool masks_meet(std::uint32_t a, std::uint32_t b) const;
  bool qualifies(const Shape& a, const Shape& b) const;

  Body* body_for(const Collider& c) const;
  void bind(Shape& s, Body* body);
  void unbind(Shape& s);
  void rebind(Shape& s, Body* body) {
    unbind(s);
    bind(s, body);
  }
  /// Has the transform of a static tell it of changes, and looks at it in the next step.
  void watch(Shape& s);
  /// Bound on its own, not as a part of its body: a static, or a trigger riding a body.
  static bool standalone(const Shape& s) { return s.object || s.grid != StaticGrid::kNone; }
  void rebind_subtree(Object& root);
  void erase_pairs(const Shape& s);

  Vec3 dims_of(const Shape& s) const;
  void fit(Shape& s, Vec3 dims, Vec3 scale);
  void place(Shape& s);
  /// A static trigger into the grid at its pose, or moved there.
  void file(Shape& s);
  std::pair<Vec3, Quat> part_pose(const Body& b, const Collider& c) const;
  void refresh_layers(Body& b);

  void sync();
  void sync_body(Body& b);
  void sync_part(Body& b, Shape& s);
  void sync_standalone(Shape& s);
  void sync_static(const Pending& p);
  /// Bounds for the broadphase or the grid: the shape's box widened by the margin Bullet gives its own.
  void bounds(const btCollisionShape& shape, const btTransform& pose, btVector3& low, btVector3& high) const;
  void bounds(const btCollisionObject& o, btVector3& low, btVector3& high) const {
    bounds(*o.getCollisionShape(), o.getWorldTransform(), low, high);
  }
  /// Static triggers near each mover, tested as Bullet's near callback tests the pairs it finds.
  void meet_static_triggers();
  void write_back();
  void gather();
  void touch(const btCollisionObject& o0, const btCollisionObject& o1);
  void touch(Shape& a, const btTransform& pose_a, const btCollisionObject& o1);
};

}  // namespace fh::physics_detail
