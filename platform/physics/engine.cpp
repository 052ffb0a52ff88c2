// The engine's bookkeeping: colliders and bodies joining and leaving, and the shapes and poses Bullet is
// given for them.

#include "engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/scratch.h"
#include "platform/world.h"

namespace fh::physics_detail {

using log::number;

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
  const bool sphere = c.is<SphereCollider>();
  if (!sphere && !c.is<BoxCollider>()) {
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
  for (std::vector<Shape*>* list : {&b.parts, &b.riders}) {
    if (spare_lists.empty()) break;
    *list = std::move(spare_lists.back());
    spare_lists.pop_back();
  }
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
  Scratch<Shape*> members(walked_shapes);
  members.items.assign(b->parts.begin(), b->parts.end());
  members.items.insert(members.items.end(), b->riders.begin(), b->riders.end());
  for (Shape* s : members.items) unbind(*s);
  // Its lists' storage goes to the next body: a body per landing item comes and goes.
  for (std::vector<Shape*>* list : {&b->parts, &b->riders}) {
    list->clear();
    spare_lists.push_back(std::move(*list));
  }
  rb.velocity_ = to_vec(b->object->getLinearVelocity());
  dynamics.removeRigidBody(b->object.get());
  rb.body_ = nullptr;
  const std::size_t at = b->index;
  bodies[at] = std::move(bodies.back());
  bodies[at]->index = at;
  bodies.pop_back();
  if (rebind_members)
    for (Shape* s : members.items) bind(*s, body_for(*s->collider));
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
    std::tie(s.position, s.rotation) = part_pose(*body, c);
    s.part = static_cast<int>(body->parts.size());
    body->parts.push_back(&s);
    body->compound->addChildShape(to_bt(s.position, s.rotation), s.geometry.get());
    configure(*body);  // mass spread and layers change with the parts
    return;
  }
  // A static trigger needs no contact points, only a yes or a no, so Bullet never sees it: it sits in our
  // grid with its pose and shape alone, where adding a whole field costs a cell lookup or a few a plant
  // and nothing afterwards.
  if (!body && s.trigger) {
    // Where a pose that is not a number leaves it, as Bullet leaves a new object: at the origin. Place
    // leaves such a pose alone, and the trigger joins the grid there.
    s.position = Vec3(0.0f);
    s.rotation = kIdentity;
    place(s);
    if (s.grid == StaticGrid::kNone) file(s);
    watch(s);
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
  // A static solid is asleep for good, and never in Bullet's object list: Bullet's own walks over its
  // objects (bounding boxes, islands, kinematic state) would otherwise visit every one every step. It sits
  // in the broadphase, which pairs it with movers only; the narrowphase needs nothing more than its pose
  // and shape.
  o.setCollisionFlags(response | btCollisionObject::CF_STATIC_OBJECT);
  o.forceActivationState(ISLAND_SLEEPING);
  place(s);
  btVector3 low, high;
  bounds(o, low, high);
  o.setBroadphaseHandle(broadphase.createProxy(low, high, s.geometry->getShapeType(), &o, kStaticGroup,
                                               kMoverGroup, &dispatcher));
  watch(s);
}

void Engine::watch(Shape& s) {
  // From here on its transform tells it of changes; until then it is looked at in the next step.
  s.collider->transform().add_watcher(s);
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

void Engine::bounds(const btCollisionShape& shape, const btTransform& pose, btVector3& low,
                    btVector3& high) const {
  shape.getAabb(pose, low, high);
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  low -= margin;
  high += margin;
}

void Engine::unbind(Shape& s) {
  if (s.object && s.body) {
    dynamics.removeCollisionObject(s.object.get());
    s.object.reset();
    std::erase(s.body->riders, &s);
  } else if (standalone(s)) {
    if (s.grid != StaticGrid::kNone) {
      grid.remove(s.grid);
      s.grid = StaticGrid::kNone;
    } else {
      btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
      broadphase.destroyProxy(proxy, &dispatcher);
      s.object.reset();
    }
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
    if (auto* c = component->as<Collider>(); c && c->shape_)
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
  if (!s.object) {
    // A static trigger: its pose, and its place in the grid.
    s.position = position;
    s.rotation = t.rotation();
    file(s);
    return;
  }
  const btTransform pose = to_bt(position, t.rotation());
  s.object->setWorldTransform(pose);
  s.object->setInterpolationWorldTransform(pose);
  if (s.object->getBroadphaseHandle()) dynamics.updateSingleAabb(s.object.get());
}

void Engine::file(Shape& s) {
  btVector3 low, high;
  bounds(*s.geometry, to_bt(s.position, s.rotation), low, high);
  if (s.grid == StaticGrid::kNone)
    s.grid = grid.insert(s, low, high);
  else
    grid.move(s.grid, low, high);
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

}  // namespace fh::physics_detail
