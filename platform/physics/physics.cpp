// Physics on Bullet. Each collider that is not a solid part of a body has a Bullet collision object of its
// own: static colliders sit still until their transform tells them it changed, and triggers riding a body
// follow their transforms every step. A rigid body is one Bullet body whose compound shape holds its solid
// colliders. Static triggers stay out of Bullet's broadphase: a grid of our own finds the ones near each
// mover. Nothing here calls game code from inside Bullet: contacts are read off the manifolds after the
// step.

#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/physics/static_grid.h"
#include "platform/world.h"

namespace fh {
namespace physics_detail {
namespace {

// Broadphase groups: static solids only ever meet something that moves.
constexpr int kStaticGroup = 1;
constexpr int kMoverGroup = 2;
constexpr int kAllGroups = kStaticGroup | kMoverGroup;

// What a Bullet collision object stands for (its user index); its user pointer is the Shape or the Body.
enum Kind : int { kSolid = 0, kTrigger = 1, kBody = 2 };

btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
btQuaternion to_bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Vec3 to_vec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
Quat to_quat(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
btTransform to_bt(Vec3 position, Quat rotation) {
  return btTransform(to_bt(rotation), to_bt(position));
}

bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// "RigidBody on 'Level 0/Deck': ", to start a message about a component.
std::string where(const char* type, const Object& object) {
  return std::string(type) + " on '" + object.path() + "': ";
}

using log::number;
std::string text(Vec3 v) {
  return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

bool layer_in_range(int layer) {
  return layer >= 0 && layer < 32;
}
// A layer outside 0..31 has been reported when its collider joined; it acts as layer 0.
int layer_index(int layer) {
  return layer_in_range(layer) ? layer : 0;
}
std::uint32_t layer_bit(int layer) {
  return 1u << layer_index(layer);
}

}  // namespace

enum class Geometry { Box, Sphere };

/// A collider taking part in physics. While static it watches its transform, and a change puts it on
/// the engine's list of statics to look at in the next step; a still one is never looked at.
struct Shape final : TransformWatcher {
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
  Body* body = nullptr;                       // the body it moves with, or null when static
  bool trigger = false;                       // as bound
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers riding a body
  int part = -1;                              // child index in the body's compound, for solid parts
  // What the Bullet side was last made from, to notice what code changed.
  glm::mat4 seen_matrix{0.0f};
  Vec3 seen_center{0.0f};
  Vec3 seen_dims{-1.0f};  // size, or (radius, 0, 0)
  Vec3 seen_scale{0.0f};
  Vec3 part_position{0.0f};
  Quat part_rotation = kIdentity;
  bool told = false;  // a bad size or pose has been logged

  void on_transform_changed(Transform&) override;
};

struct Body {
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

bool operator<(const Pair& x, const Pair& y) {
  return x.a->id != y.a->id ? x.a->id < y.a->id : x.b->id < y.b->id;
}
bool operator==(const Pair& x, const Pair& y) {
  return x.a == y.a && x.b == y.b;
}

// --- Overlap tests for triggers -----------------------------------------------------------------------

namespace {

float radius_of(const Shape& s) {
  return static_cast<const btSphereShape&>(*s.geometry).getRadius();
}
btVector3 half_extents_of(const Shape& s) {
  return static_cast<const btBoxShape&>(*s.geometry).getHalfExtentsWithMargin();
}

bool sphere_box(const btVector3& centre, float radius, const btVector3& half, const btTransform& box) {
  const btVector3 local = box.invXform(centre);
  btVector3 nearest = local;
  for (int i = 0; i < 3; ++i) nearest[i] = std::clamp(local[i], -half[i], half[i]);
  return (local - nearest).length2() <= radius * radius;
}

// Separating axes of two oriented boxes: their six face normals and the nine edge cross products.
bool box_box(const btVector3& ha, const btTransform& ta, const btVector3& hb, const btTransform& tb) {
  btVector3 a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = ta.getBasis().getColumn(i);
    b[i] = tb.getBasis().getColumn(i);
  }
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  float t[3], r[3][3], abs_r[3][3];
  for (int i = 0; i < 3; ++i) {
    t[i] = d.dot(a[i]);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a[i].dot(b[j]);
      abs_r[i][j] = std::abs(r[i][j]) + 1e-6f;  // parallel edges give a near-zero cross product
    }
  }
  for (int i = 0; i < 3; ++i)
    if (std::abs(t[i]) > ha[i] + hb[0] * abs_r[i][0] + hb[1] * abs_r[i][1] + hb[2] * abs_r[i][2])
      return false;
  for (int j = 0; j < 3; ++j) {
    const float along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(along) > ha[0] * abs_r[0][j] + ha[1] * abs_r[1][j] + ha[2] * abs_r[2][j] + hb[j])
      return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ha[i1] * abs_r[i2][j] + ha[i2] * abs_r[i1][j];
      const float rb = hb[j1] * abs_r[i][j2] + hb[j2] * abs_r[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

bool overlap(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
  const bool sphere_a = a.kind == Geometry::Sphere, sphere_b = b.kind == Geometry::Sphere;
  if (sphere_a && sphere_b) {
    const float reach = radius_of(a) + radius_of(b);
    return (ta.getOrigin() - tb.getOrigin()).length2() <= reach * reach;
  }
  if (sphere_a) return sphere_box(ta.getOrigin(), radius_of(a), half_extents_of(b), tb);
  if (sphere_b) return sphere_box(tb.getOrigin(), radius_of(b), half_extents_of(a), ta);
  return box_box(half_extents_of(a), ta, half_extents_of(b), tb);
}

}  // namespace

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
  void rebind_subtree(Object& root);
  void erase_pairs(const Shape& s);

  Vec3 dims_of(const Shape& s) const;
  void fit(Shape& s, Vec3 dims, Vec3 scale);
  void place(Shape& s);
  std::pair<Vec3, Quat> part_pose(const Body& b, const Collider& c) const;
  void refresh_layers(Body& b);

  void sync();
  void sync_body(Body& b);
  void sync_part(Body& b, Shape& s);
  void sync_standalone(Shape& s);
  void sync_static(const Pending& p);
  /// Bounds for the broadphase or the grid: the shape's box widened by the margin Bullet gives its own.
  void bounds(const btCollisionObject& o, btVector3& low, btVector3& high) const;
  /// Static triggers near each mover, tested as Bullet's near callback tests the pairs it finds.
  void meet_static_triggers();
  void write_back();
  void gather();
  void touch(const btCollisionObject& o0, const btCollisionObject& o1);
};

Engine::Engine()
    : dispatcher(&configuration, *this), dynamics(&dispatcher, &broadphase, &solver, &configuration) {
  std::fill(std::begin(meets), std::end(meets), ~0u);
  dispatcher.setNearCallback(&Engine::near_callback);
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  // Only what moved gets a new bounding box: static colliders are updated when their transform changes.
  dynamics.setForceUpdateAllAabbs(false);
  dynamics.setGravity(to_bt(gravity));
}

Engine::~Engine() {
  // Components normally leave before the service ends; any still here must not point at it afterwards.
  for (auto& s : shapes) {
    unbind(*s);
    s->collider->shape_ = nullptr;
  }
  for (auto& b : bodies) {
    dynamics.removeRigidBody(b->object.get());
    b->rigid->body_ = nullptr;
  }
}

// --- Joining and leaving ------------------------------------------------------------------------------

void Engine::add_collider(Collider& c) {
  if (c.shape_) return;
  const bool sphere = dynamic_cast<SphereCollider*>(&c) != nullptr;
  if (!sphere && !dynamic_cast<BoxCollider*>(&c)) {
    log::error(where("Collider", c.object()) + "neither a box nor a sphere; it takes no part in physics");
    return;
  }
  auto made = std::make_unique<Shape>();
  Shape& s = *made;
  s.engine = this;
  s.collider = &c;
  s.id = next_id++;
  s.index = shapes.size();
  s.kind = sphere ? Geometry::Sphere : Geometry::Box;
  if (sphere)
    s.geometry = std::make_unique<btSphereShape>(0.5f);
  else
    s.geometry = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
  if (!layer_in_range(c.object().layer()))
    log::error(where("Collider", c.object()) + "layer " + std::to_string(c.object().layer()) +
               " is outside 0..31; it collides as layer 0");
  c.shape_ = &s;
  shapes.push_back(std::move(made));
  bind(s, body_for(c));
}

void Engine::remove_collider(Collider& c) {
  Shape* s = c.shape_;
  if (!s) return;
  erase_pairs(*s);
  unbind(*s);
  c.shape_ = nullptr;
  const std::size_t at = s->index;
  shapes[at] = std::move(shapes.back());
  shapes[at]->index = at;
  shapes.pop_back();
}

void Engine::add_body(RigidBody& rb) {
  if (rb.body_) return;
  auto made = std::make_unique<Body>();
  Body& b = *made;
  b.engine = this;
  b.rigid = &rb;
  b.index = bodies.size();
  b.compound = std::make_unique<btCompoundShape>();
  Transform& t = rb.transform();
  b.written_position = t.position();
  b.written_rotation = t.rotation();
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get());
  info.m_startWorldTransform = to_bt(b.written_position, b.written_rotation);
  b.object = std::make_unique<btRigidBody>(info);
  b.object->setUserPointer(&b);
  b.object->setUserIndex(kBody);
  b.kinematic = rb.kinematic_;
  configure(b);
  rb.body_ = &b;
  bodies.push_back(std::move(made));
  dynamics.addRigidBody(b.object.get(), kMoverGroup, kAllGroups);
  if (!b.kinematic) b.object->setLinearVelocity(to_bt(rb.velocity_));
  rebind_subtree(rb.object());
}

void Engine::remove_body(RigidBody& rb, bool rebind_members) {
  Body* b = rb.body_;
  if (!b) return;
  std::vector<Shape*> members = b->parts;
  members.insert(members.end(), b->riders.begin(), b->riders.end());
  for (Shape* s : members) unbind(*s);
  rb.velocity_ = to_vec(b->object->getLinearVelocity());
  dynamics.removeRigidBody(b->object.get());
  rb.body_ = nullptr;
  const std::size_t at = b->index;
  bodies[at] = std::move(bodies.back());
  bodies[at]->index = at;
  bodies.pop_back();
  if (rebind_members)
    for (Shape* s : members) bind(*s, body_for(*s->collider));
}

Body* Engine::body_for(const Collider& c) const {
  RigidBody* rb = c.attached_body();
  return rb ? rb->body_ : nullptr;
}

void Engine::bind(Shape& s, Body* body) {
  Collider& c = *s.collider;
  s.body = body;
  s.trigger = c.is_trigger;
  if (body && !s.trigger) {
    fit(s, dims_of(s), c.transform().lossy_scale());
    s.seen_center = c.center;
    std::tie(s.part_position, s.part_rotation) = part_pose(*body, c);
    s.part = static_cast<int>(body->parts.size());
    body->parts.push_back(&s);
    body->compound->addChildShape(to_bt(s.part_position, s.part_rotation), s.geometry.get());
    configure(*body);  // mass spread and layers change with the parts
    return;
  }
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.geometry.get());
  o.setUserPointer(&s);
  o.setUserIndex(s.trigger ? kTrigger : kSolid);
  const int response = s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (body) {
    // Riders never sleep: a resting body must still meet triggers.
    o.setCollisionFlags(response | btCollisionObject::CF_KINEMATIC_OBJECT);
    o.forceActivationState(DISABLE_DEACTIVATION);
    body->riders.push_back(&s);
    place(s);
    dynamics.addCollisionObject(&o, kMoverGroup, kAllGroups);
    return;
  }
  // Asleep for good, and never in Bullet's object list: Bullet's own walks over its objects (bounding
  // boxes, islands, kinematic state) would otherwise visit every plant every step. A static solid sits in
  // the broadphase, which pairs it with movers only; a static trigger needs no contact points, only a
  // yes or a no, so it sits in our grid instead, where adding a whole field costs a cell lookup or a few
  // a plant and nothing afterwards. Either way the narrowphase needs nothing more than its pose and
  // shape.
  o.setCollisionFlags(response | btCollisionObject::CF_STATIC_OBJECT);
  o.forceActivationState(ISLAND_SLEEPING);
  place(s);
  btVector3 low, high;
  bounds(o, low, high);
  if (s.trigger)
    s.grid = grid.insert(s, low, high);
  else
    o.setBroadphaseHandle(broadphase.createProxy(low, high, s.geometry->getShapeType(), &o, kStaticGroup,
                                                 kMoverGroup, &dispatcher));
  // From here on its transform tells it of changes; until then it is looked at in the next step.
  c.transform().add_watcher(s);
  queue(s, false);
}

void Engine::queue(Shape& s, bool moved) {
  if (s.queued == round) {
    pending[s.pending_at].moved |= moved;
    return;
  }
  s.queued = round;
  s.pending_at = pending.size();
  pending.push_back(
      {&s, s.collider, s.seen_center, s.seen_dims, s.trigger, s.kind == Geometry::Sphere, !moved, moved});
}

void Shape::on_transform_changed(Transform&) {
  engine->queue(*this, true);
}

void Engine::bounds(const btCollisionObject& o, btVector3& low, btVector3& high) const {
  o.getCollisionShape()->getAabb(o.getWorldTransform(), low, high);
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  low -= margin;
  high += margin;
}

void Engine::unbind(Shape& s) {
  if (s.object && s.body) {
    dynamics.removeCollisionObject(s.object.get());
    s.object.reset();
    std::erase(s.body->riders, &s);
  } else if (s.object) {
    if (btBroadphaseProxy* proxy = s.object->getBroadphaseHandle()) {
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
      broadphase.destroyProxy(proxy, &dispatcher);
    } else {
      grid.remove(s.grid);
      s.grid = StaticGrid::kNone;
    }
    s.object.reset();
    s.collider->transform().remove_watcher(s);
    if (s.queued == round) pending[s.pending_at].shape = nullptr;
    s.queued = 0;
  } else if (s.part >= 0) {
    Body& b = *s.body;
    // Bullet moves the last child into the gap; the part list follows it.
    b.compound->removeChildShapeByIndex(s.part);
    b.compound->recalculateLocalAabb();
    b.parts[static_cast<std::size_t>(s.part)] = b.parts.back();
    b.parts[static_cast<std::size_t>(s.part)]->part = s.part;
    b.parts.pop_back();
    s.part = -1;
    configure(b);
  }
  s.body = nullptr;
}

void Engine::rebind_subtree(Object& root) {
  if (!root.active_in_hierarchy()) return;
  for (const auto& component : root.components())
    if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->shape_)
      if (Body* want = body_for(*c); want != c->shape_->body) rebind(*c->shape_, want);
  for (Transform* child : root.transform().children()) rebind_subtree(child->object());
}

void Engine::erase_pairs(const Shape& s) {
  std::erase_if(overlaps, [&](const Pair& p) { return p.a == &s || p.b == &s; });
}

// --- Shapes and poses ---------------------------------------------------------------------------------

Vec3 Engine::dims_of(const Shape& s) const {
  if (s.kind == Geometry::Sphere) return {static_cast<const SphereCollider*>(s.collider)->radius, 0.0f, 0.0f};
  return static_cast<const BoxCollider*>(s.collider)->size;
}

void Engine::fit(Shape& s, Vec3 dims, Vec3 scale) {
  s.seen_dims = dims;
  s.seen_scale = scale;
  const bool bad = !finite(dims) || dims.x < 0.0f || dims.y < 0.0f || dims.z < 0.0f;
  if (bad && !s.told) {
    s.told = true;
    const bool sphere = s.kind == Geometry::Sphere;
    log::error(where(sphere ? "SphereCollider" : "BoxCollider", s.collider->object()) +
               (sphere ? "radius " + number(dims.x) : "size " + text(dims)) +
               " must be 0 or more; its magnitude is used (0 for a non-number)");
  }
  if (!finite(dims)) dims = Vec3(0.0f);
  if (!finite(scale)) scale = Vec3(1.0f);
  dims = glm::abs(dims);
  scale = glm::abs(scale);
  if (s.kind == Geometry::Sphere) {
    // Like the renderer's sphere, the largest axis of the scale sets the radius.
    static_cast<btSphereShape&>(*s.geometry)
        .setUnscaledRadius(dims.x * std::max({scale.x, scale.y, scale.z}));
    return;
  }
  // A unit box scaled to the full size. Bullet keeps a margin inside the box; a tiny box (an item under a
  // parent scaled 0.01) needs a margin no larger than itself.
  const Vec3 full = glm::max(dims * scale, Vec3(1e-6f));
  s.geometry->setLocalScaling(to_bt(full));
  s.geometry->setMargin(std::min(0.04f, 0.5f * std::min({full.x, full.y, full.z})));
}

void Engine::place(Shape& s) {
  const Collider& c = *s.collider;
  const Transform& t = c.transform();
  s.seen_matrix = t.local_to_world();
  s.seen_center = c.center;
  const Vec3 dims = dims_of(s);
  const Vec3 scale = t.lossy_scale();
  if (dims != s.seen_dims || scale != s.seen_scale) fit(s, dims, scale);
  const Vec3 position = t.transform_point(c.center);
  if (!finite(position)) {
    if (!s.told)
      log::error(where("Collider", c.object()) + "at " + text(position) + "; it stays where it was");
    s.told = true;
    return;
  }
  const btTransform pose = to_bt(position, t.rotation());
  s.object->setWorldTransform(pose);
  s.object->setInterpolationWorldTransform(pose);
  if (s.object->getBroadphaseHandle()) {
    dynamics.updateSingleAabb(s.object.get());
  } else if (s.grid != StaticGrid::kNone) {
    btVector3 low, high;
    bounds(*s.object, low, high);
    grid.move(s.grid, low, high);
  }
}

// The pose of a part in its body's frame (the body object's position and rotation, without its scale).
// Worked out from the local poses between the two, so it reads the same each step while nothing changes.
std::pair<Vec3, Quat> Engine::part_pose(const Body& b, const Collider& c) const {
  const Transform& top = b.rigid->transform();
  Vec3 p = c.center;
  Quat q = kIdentity;
  for (const Transform* t = &c.transform(); t && t != &top; t = t->parent()) {
    p = t->local_rotation() * (t->local_scale() * p) + t->local_position();
    q = t->local_rotation() * q;
  }
  return {top.lossy_scale() * p, q};
}

void Engine::configure(Body& b) {
  RigidBody& rb = *b.rigid;
  btRigidBody& o = *b.object;
  const bool toggled = b.kinematic != rb.kinematic_;
  b.kinematic = rb.kinematic_;
  b.use_gravity = rb.use_gravity;
  b.freeze_rotation = rb.freeze_rotation;
  b.mass = rb.mass;
  float mass = rb.mass;
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    if (!b.told_mass && !b.kinematic)
      log::error(where("RigidBody", rb.object()) + "mass " + number(mass) +
                 " is not above 0; it moves as mass 1");
    b.told_mass = b.told_mass || !b.kinematic;
    mass = 1.0f;
  } else {
    b.told_mass = false;
  }
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  // Bullet marks a massless body static; ours are kinematic or dynamic, never static.
  const int flags =
      o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    o.setMassProps(0.0f, inertia);
    o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    if (!b.freeze_rotation && b.compound->getNumChildShapes() > 0)
      b.compound->calculateLocalInertia(mass, inertia);
    o.setMassProps(mass, inertia);
    o.setCollisionFlags(flags);
  }
  o.updateInertiaTensor();
  o.setAngularFactor(b.freeze_rotation ? 0.0f : 1.0f);
  if (b.kinematic || !b.use_gravity) {
    o.setFlags(o.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(btVector3(0.0f, 0.0f, 0.0f));
  } else {
    o.setFlags(o.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(to_bt(gravity));
  }
  if (toggled) {
    o.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    o.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    rb.velocity_ = Vec3(0.0f);
  }
  if (b.freeze_rotation) o.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  o.forceActivationState(DISABLE_DEACTIVATION);
  refresh_layers(b);
}

void Engine::refresh_layers(Body& b) {
  b.layers = 0;
  for (const Shape* s : b.parts) b.layers |= layer_bit(s->collider->object().layer());
}

// --- The step -----------------------------------------------------------------------------------------

void Engine::step(float seconds) {
  sync();
  touching.clear();
  // Before Bullet's step, on the same poses its collision pass will see.
  meet_static_triggers();
  // One step of exactly the fixed step: the world's clock already did the accumulating.
  dynamics.stepSimulation(seconds, 0);
  write_back();
  gather();
}

void Engine::sync() {
  for (std::size_t i = 0; i < bodies.size(); ++i) sync_body(*bodies[i]);
  // Only the statics that joined or were told of a change. What this walk changes (a static rebound)
  // goes on the next round's list.
  walking.swap(pending);
  ++round;
  // A field just built is a long list of colliders all over memory: each one is fetched well ahead.
  constexpr std::size_t kAhead = 64;
  for (std::size_t i = 0; i < walking.size(); ++i) {
    if (i + kAhead < walking.size()) {
      // The collider's fields, from the trigger flag to the size, may straddle two cache lines.
      const Pending& ahead = walking[i + kAhead];
      __builtin_prefetch(&ahead.collider->is_trigger);
      __builtin_prefetch(
          ahead.sphere ? static_cast<const void*>(&static_cast<const SphereCollider*>(ahead.collider)->radius)
                       : &static_cast<const BoxCollider*>(ahead.collider)->size.z);
    }
    const Pending& p = walking[i];
    if (p.shape) sync_static(p);
  }
  walking.clear();
}

void Engine::sync_static(const Pending& p) {
  Shape& s = *p.shape;
  const Collider& c = *p.collider;
  if (!p.moved) {
    // Joined and not moved since: the pose is as bound, only the fields may have been set since.
    const Vec3 dims = p.sphere ? Vec3(static_cast<const SphereCollider&>(c).radius, 0.0f, 0.0f)
                               : static_cast<const BoxCollider&>(c).size;
    if (c.is_trigger == p.trigger && c.center == p.center && dims == p.dims) return;
    if (c.is_trigger != s.trigger) return rebind(s, nullptr);
    return place(s);
  }
  // Told of a change, which may be none (a position set to where it was): as before, it counts only if
  // the matrix differs bit for bit (a sign flip of a zero only costs a needless update). Reading the
  // matrix also has the transform tell of its next change.
  if (!p.fresh && std::memcmp(&c.transform().local_to_world(), &s.seen_matrix, sizeof s.seen_matrix) == 0)
    return;
  sync_standalone(s);
}

void Engine::meet_static_triggers() {
  if (grid.size() == 0) return;
  btVector3 low, high;
  auto meet = [&](const btCollisionObject& mover) {
    bounds(mover, low, high);
    grid.query(low, high, [&](Shape& s) { touch(*s.object, mover); });
  };
  for (const auto& body : bodies) {
    if (!body->parts.empty()) meet(*body->object);
    for (const Shape* rider : body->riders) meet(*rider->object);
  }
}

void Engine::sync_body(Body& b) {
  const RigidBody& rb = *b.rigid;
  if (rb.kinematic_ != b.kinematic || rb.mass != b.mass || rb.use_gravity != b.use_gravity ||
      rb.freeze_rotation != b.freeze_rotation)
    configure(b);
  const Transform& t = rb.transform();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  btRigidBody& o = *b.object;
  if (!finite(p)) {
    // Left where it was; the transform is put back after the step.
  } else if (b.kinematic) {
    // Bullet works out the kinematic velocity from the last pose to this one.
    o.setWorldTransform(to_bt(p, q));
  } else if (p != b.written_position || q != b.written_rotation) {
    o.setCenterOfMassTransform(to_bt(p, q));  // code moved it: teleport
  }
  b.written_position = p;
  b.written_rotation = q;
  // A part or rider may leave its list while the list is walked.
  const std::vector<Shape*> parts = b.parts;
  for (Shape* s : parts) sync_part(b, *s);
  const std::vector<Shape*> riders = b.riders;
  for (Shape* s : riders) sync_standalone(*s);
  refresh_layers(b);
}

void Engine::sync_part(Body& b, Shape& s) {
  const Collider& c = *s.collider;
  if (Body* want = body_for(c); want != &b) return rebind(s, want);
  if (c.is_trigger != s.trigger) return rebind(s, &b);
  const Vec3 dims = dims_of(s);
  const Vec3 scale = c.transform().lossy_scale();
  const bool refit = dims != s.seen_dims || scale != s.seen_scale;
  if (refit) fit(s, dims, scale);
  const auto [position, rotation] = part_pose(b, c);
  if (!refit && position == s.part_position && rotation == s.part_rotation) return;
  s.part_position = position;
  s.part_rotation = rotation;
  s.seen_center = c.center;
  b.compound->updateChildTransform(s.part, to_bt(position, rotation), true);
  if (refit) configure(b);
}

void Engine::sync_standalone(Shape& s) {
  const Collider& c = *s.collider;
  if (!s.object) return bind(s, body_for(c));  // its body went without taking it along
  const bool moved = c.transform().local_to_world() != s.seen_matrix;
  if (s.body) {
    // A rider checks every step that it still moves with its body (it may have been moved elsewhere).
    if (Body* want = body_for(c); want != s.body) return rebind(s, want);
  } else if (moved) {
    if (Body* want = body_for(c)) return rebind(s, want);  // moved in under a body
  }
  if (c.is_trigger != s.trigger) return rebind(s, s.body);
  if (moved || c.center != s.seen_center || dims_of(s) != s.seen_dims) place(s);
}

void Engine::write_back() {
  for (const auto& body : bodies) {
    Body& b = *body;
    if (b.kinematic) continue;
    Transform& t = b.rigid->transform();
    const btTransform& pose = b.object->getWorldTransform();
    if (b.freeze_rotation)
      t.set_position(to_vec(pose.getOrigin()));
    else
      t.set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
    b.written_position = t.position();
    b.written_rotation = t.rotation();
  }
}

void Engine::gather() {
  // The near callback wrote down the pairs touching during the step.
  std::sort(touching.begin(), touching.end());
  touching.erase(std::unique(touching.begin(), touching.end()), touching.end());

  reports.clear();
  auto report = [&](const Pair& p, bool enter) {
    // The trigger side hears first.
    const bool swap = !p.a->trigger && p.b->trigger;
    const Shape& a = swap ? *p.b : *p.a;
    const Shape& b = swap ? *p.a : *p.b;
    reports.push_back({a.collider, b.collider, a.id, b.id, a.body ? &a.body->rigid->object() : nullptr,
                       b.body ? &b.body->rigid->object() : nullptr, enter});
  };
  // Exits first, so a mover crossing from one zone into the next leaves before it arrives.
  std::size_t i = 0, j = 0;
  entered.clear();
  while (i < overlaps.size() || j < touching.size()) {
    if (j == touching.size() || (i < overlaps.size() && overlaps[i] < touching[j])) {
      // Gone. A pair that no longer qualifies (body removed, layers now ignored) ends without a word.
      if (qualifies(*overlaps[i].a, *overlaps[i].b)) report(overlaps[i], false);
      ++i;
    } else if (i == overlaps.size() || touching[j] < overlaps[i]) {
      entered.push_back(touching[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  for (const Pair& p : entered) report(p, true);
  overlaps.swap(touching);
}

bool Engine::still_holds(const Report& r) const {
  const Collider* a = r.a.get();
  const Collider* b = r.b.get();
  // Both still in physics as the step saw them. A collider that left since (and maybe came back, which
  // makes it a new shape) has had its pairs dropped, and its reports go with them.
  return a && b && a->shape_ && b->shape_ && a->shape_->id == r.a_id && b->shape_->id == r.b_id;
}

// --- Filtering ----------------------------------------------------------------------------------------

std::uint32_t Engine::layers_of(const btCollisionObject& o) const {
  if (o.getUserIndex() == kBody) return static_cast<const Body*>(o.getUserPointer())->layers;
  return layer_bit(static_cast<const Shape*>(o.getUserPointer())->collider->object().layer());
}

bool Engine::masks_meet(std::uint32_t a, std::uint32_t b) const {
  for (int i = 0; a; ++i, a >>= 1)
    if ((a & 1u) && (meets[i] & b)) return true;
  return false;
}

bool Engine::qualifies(const Shape& a, const Shape& b) const {
  return (a.trigger || b.trigger) && (a.body || b.body) && a.body != b.body &&
         (meets[layer_index(a.collider->object().layer())] & layer_bit(b.collider->object().layer()));
}

// Layers are checked here rather than in the broadphase so that a change to the layer matrix or to an
// object's layer takes effect on the next step, both ways. A pair that may not meet drops its contacts.
void Engine::near_callback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  Engine& self = static_cast<Dispatcher&>(d).engine();
  const auto& o0 = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto& o1 = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (o0.getUserIndex() == kTrigger || o1.getUserIndex() == kTrigger) {
    // Triggers need a yes or a no, not contact points: our own tests, collider by collider.
    self.touch(o0, o1);
  } else if (self.masks_meet(self.layers_of(o0), self.layers_of(o1)) &&
             !(o0.isStaticOrKinematicObject() && o1.isStaticOrKinematicObject())) {
    // Solid contacts only where something can be pushed: a kinematic body grinding on the ground
    // needs none.
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
    return;
  }
  if (pair.m_algorithm) {
    pair.m_algorithm->~btCollisionAlgorithm();
    d.freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
  }
}

// Calls `f` with each collider a Bullet object stands for and its pose: a body's parts, or the one.
template <class F>
void each_collider(const btCollisionObject& o, F&& f) {
  if (o.getUserIndex() != kBody) return f(*static_cast<Shape*>(o.getUserPointer()), o.getWorldTransform());
  const Body& b = *static_cast<const Body*>(o.getUserPointer());
  for (std::size_t i = 0; i < b.parts.size(); ++i)
    f(*b.parts[i], o.getWorldTransform() * b.compound->getChildTransform(static_cast<int>(i)));
}

void Engine::touch(const btCollisionObject& o0, const btCollisionObject& o1) {
  each_collider(o0, [&](Shape& a, const btTransform& pose_a) {
    each_collider(o1, [&](Shape& b, const btTransform& pose_b) {
      if (qualifies(a, b) && overlap(a, pose_a, b, pose_b))
        touching.push_back(a.id < b.id ? Pair{&a, &b} : Pair{&b, &a});
    });
  });
}

}  // namespace physics_detail

using physics_detail::Engine;

// --- Components ---------------------------------------------------------------------------------------

Collider::~Collider() {
  // Normally gone already (disabled before destruction); a world torn down frees without hooks.
  if (shape_) shape_->engine->remove_collider(*this);
}

RigidBody* Collider::attached_body() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const auto& component : t->object().components())
      if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->active_and_enabled())
        return body;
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

// --- Physics ------------------------------------------------------------------------------------------

Physics::Physics(World& world) : world_(world), engine_(std::make_unique<Engine>()) {
  world_.add_system(*this);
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
  const std::vector<physics_detail::Report> reports = std::move(engine_->reports);
  engine_->reports.clear();
  std::vector<Ref<Component>> listeners;
  auto tell = [&](Object* object, Collider& other, bool enter) {
    if (!object || !object->active_in_hierarchy()) return;
    listeners.clear();
    for (const auto& component : object->components()) listeners.emplace_back(component.get());
    for (const Ref<Component>& ref : listeners) {
      Component* c = ref.get();
      // A handler earlier in the walk may have switched the object off or destroyed a neighbour.
      if (!c || !c->created_ || c->dying_ || !object->active_in_hierarchy()) continue;
      if (enter)
        c->on_trigger_enter(other);
      else
        c->on_trigger_exit(other);
    }
  };
  for (const physics_detail::Report& r : reports) {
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
