// One fixed step: the Bullet side brought up to date, static triggers met, Bullet stepped, poses written
// back and the overlaps of the step turned into enter and exit reports.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine.h"
#include "overlap.h"
#include "platform/scratch.h"

namespace fh::physics_detail {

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
    grid.query(low, high, [&](Shape& s) { touch(s, to_bt(s.position, s.rotation), mover); });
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
  // A part or rider may leave its list while the list is walked: each is walked on a copy.
  {
    Scratch<Shape*> parts(walked_shapes);
    parts.items.assign(b.parts.begin(), b.parts.end());
    for (Shape* s : parts.items) sync_part(b, *s);
  }
  Scratch<Shape*> riders(walked_shapes);
  riders.items.assign(b.riders.begin(), b.riders.end());
  for (Shape* s : riders.items) sync_standalone(*s);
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
  if (!refit && position == s.position && rotation == s.rotation) return;
  s.position = position;
  s.rotation = rotation;
  s.seen_center = c.center;
  b.compound->updateChildTransform(s.part, to_bt(position, rotation), true);
  if (refit) configure(b);
}

void Engine::sync_standalone(Shape& s) {
  const Collider& c = *s.collider;
  if (!standalone(s)) return bind(s, body_for(c));  // its body went without taking it along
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
  each_collider(o0, [&](Shape& a, const btTransform& pose_a) { touch(a, pose_a, o1); });
}

void Engine::touch(Shape& a, const btTransform& pose_a, const btCollisionObject& o1) {
  each_collider(o1, [&](Shape& b, const btTransform& pose_b) {
    if (qualifies(a, b) && overlap(a, pose_a, b, pose_b))
      touching.push_back(a.id < b.id ? Pair{&a, &b} : Pair{&b, &a});
  });
}

}  // namespace fh::physics_detail
