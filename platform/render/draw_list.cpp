/*
 * Turns a world into what one frame draws, then narrows it to what a view can see. gather refills
 * a DrawList from the scene: instances sorted by mesh kind, the camera, and the static batches
 * with something left to draw. cull then takes out the instances outside a Frustum but leaves the
 * batches alone; for those, member_bounds and seen_ranges work out which index spans are in view.
 * The list holds plain pointers to the camera and batches, so it must not outlive them.
 */
#include "draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/effects.h"
#include "platform/log.h"
#include "platform/transform.h"
#include "platform/world.h"

namespace fh::render {
namespace {

// The effect's particles as instances of its mesh, into `list` (its particle storage reused).
void add_particles(const ParticleEffect& effect, const Transform& transform, double now, DrawList& list,
                   std::set<std::string>& warned) {
  const std::size_t kind = mesh_kind(effect.mesh);
  // mesh_kind answers kMeshKinds for an unknown name, one past the last list, so this must come
  // before instances[kind].
  if (kind == kMeshKinds) {
    if (warned.insert(effect.mesh).second)
      log::warning("renderer: ParticleEffect on '" + transform.object().path() + "' has unknown mesh '" +
                   effect.mesh + "' (box, cylinder, sphere, cone or plane); not drawn");
    return;
  }
  // Scratch storage shared by all effects: emptied for each one here, since DrawList::clear leaves
  // it alone.
  list.particles.clear();
  effect.emit(transform.position(), now, list.particles);
  for (const Particle& p : list.particles) {
    Instance instance;
    instance.model =
        glm::scale(glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation), p.scale);
    // The inverse transpose keeps normals at right angles to their faces when the scale differs
    // between axes.
    instance.normal_matrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
    instance.colour = p.colour;
    list.instances[kind].push_back(instance);
  }
}

}  // namespace

// One call per batch, however many spans it draws, and one per mesh kind in use: 3 batches with
// some boxes and spheres make 5.
int DrawList::draw_calls() const {
  int calls = static_cast<int>(batches.size());
  for (const auto& kind : instances) calls += kind.empty() ? 0 : 1;
  return calls;
}

int DrawList::batched() const {
  int drawn = 0;
  for (const StaticBatch* batch : batches) drawn += batch->drawn_count();
  return drawn;
}

void DrawList::clear() {
  camera = nullptr;
  for (auto& kind : instances) kind.clear();
  batches.clear();
}

// Takes `radius` as measured from the mesh's own origin, which the matrix's last column places in
// the world. Square axes of lengths 1, 2 and 3 stretch it by 3; skewed ones of the same lengths by
// the root of 14, about 3.74.
Bounds instance_bounds(const glm::mat4& model, float radius) {
  const Vec3 x(model[0]), y(model[1]), z(model[2]);
  const float xx = glm::dot(x, x), yy = glm::dot(y, y), zz = glm::dot(z, z);
  // With square axes the longest one is how far the matrix stretches anything. Otherwise the root of
  // the squares' sum is a bound that always holds (Cauchy-Schwarz on the columns).
  const auto square = [](float dot, float a, float b) { return dot * dot <= 1e-8f * a * b; };
  const bool upright =
      square(glm::dot(x, y), xx, yy) && square(glm::dot(y, z), yy, zz) && square(glm::dot(z, x), zz, xx);
  const float stretch = std::sqrt(upright ? std::max({xx, yy, zz}) : xx + yy + zz);
  return {Vec3(model[3]), radius * stretch};
}

// Centred on the box around the corners, so the ball holds them all but need not be the smallest.
// No corners give a ball of radius 0 at the origin.
Bounds bounds_of(const std::vector<MeshVertex>& vertices) {
  if (vertices.empty()) return {};
  Vec3 low = vertices.front().position, high = low;
  for (const MeshVertex& v : vertices) {
    low = glm::min(low, v.position);
    high = glm::max(high, v.position);
  }
  const Vec3 centre = 0.5f * (low + high);
  float radius = 0.0f;
  for (const MeshVertex& v : vertices) radius = std::max(radius, glm::length(v.position - centre));
  return {centre, radius};
}

Frustum::Frustum(const glm::mat4& m) {
  // A point is in view when -w <= x, y, z <= w in clip space; each side is a plane of the rows.
  const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 w = row(3);
  for (int axis = 0; axis < 3; ++axis) {
    // -w <= x is the same as w + x >= 0, and x <= w the same as w - x >= 0, so both planes face
    // inward.
    planes_[2 * axis] = w + row(axis);
    planes_[2 * axis + 1] = w - row(axis);
  }
  for (glm::vec4& plane : planes_) {
    // Dividing by the normal's length turns the plane's value into a distance in world units,
    // which sees and holds compare with a radius.
    const float length = glm::length(Vec3(plane));
    // A plane without a direction (a far plane at infinity) holds nothing back.
    plane = length > 0.0f && std::isfinite(length) ? plane / length : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  }
}

// False only when the ball lies wholly behind one plane: at distance -2, radius 1 is out and
// radius 3 still in. A ball just off a corner of the view may pass.
bool Frustum::sees(const Bounds& ball) const {
  for (const glm::vec4& plane : planes_)
    if (glm::dot(Vec3(plane), ball.centre) + plane.w < -ball.radius) return false;
  return true;
}

// Stricter than sees: at distance 2 a ball of radius 3 is seen but not held.
bool Frustum::holds(const Bounds& ball) const {
  for (const glm::vec4& plane : planes_)
    if (glm::dot(Vec3(plane), ball.centre) + plane.w < ball.radius) return false;
  return true;
}

std::vector<Bounds> member_bounds(const StaticBatch& batch) {
  std::vector<Bounds> out;
  out.reserve(batch.members().size());
  for (std::size_t m = 0; m < batch.members().size(); ++m) out.push_back(batch.member_bounds(m));
  return out;
}

// `members` runs parallel to batch.members(); a member beyond its end skips the view test, so an
// empty list gives every drawn span. Spans 0-35, 36-71 and 72-107 merge into one of 108 indices;
// with the middle one out of view, two of 36 remain.
void seen_ranges(const StaticBatch& batch, const std::vector<Bounds>& members, const Frustum& frustum,
                 std::vector<StaticBatch::Range>& out) {
  out.clear();
  const auto& all = batch.members();
  for (std::size_t m = 0; m < all.size(); ++m) {
    const StaticBatch::Member& member = all[m];
    if (!member.drawn || (m < members.size() && !frustum.sees(members[m]))) continue;
    if (!out.empty() && out.back().first + out.back().count == member.first)
      out.back().count += member.count;
    else
      out.push_back({member.first, member.count});
  }
}

int cull(DrawList& list, const Frustum& frustum) {
  int dropped = 0;
  for (std::size_t kind = 0; kind < kMeshKinds; ++kind) {
    std::vector<Instance>& instances = list.instances[kind];
    const float radius = mesh_radius(kind);
    const auto end = std::remove_if(instances.begin(), instances.end(), [&](const Instance& instance) {
      return !frustum.sees(instance_bounds(instance.model, radius));
    });
    // Counted before the erase, which invalidates `end`.
    dropped += static_cast<int>(instances.end() - end);
    instances.erase(end, instances.end());
  }
  return dropped;
}

void gather(World& world, DrawList& out, std::set<std::string>& warned) {
  out.clear();
  const double now = world.clock().time();
  // Pushed in reverse, here and for children below, so that the stack pops objects in scene order,
  // parents first.
  std::vector<const Transform*> stack(world.roots().rbegin(), world.roots().rend());
  while (!stack.empty()) {
    const Transform* transform = stack.back();
    stack.pop_back();
    const Object& object = transform->object();
    // Skips the children as well, since they are pushed only further down.
    if (!object.active_in_hierarchy()) continue;
    for (const auto& component : object.components()) {
      if (!component->active_and_enabled()) continue;
      if (const auto* mesh = dynamic_cast<const MeshRenderer*>(component.get())) {
        if (mesh->batched()) continue;  // its batch draws it
        const std::size_t kind = mesh_kind(mesh->mesh);
        if (kind == kMeshKinds) {
          if (warned.insert(mesh->mesh).second)
            log::warning("renderer: MeshRenderer on '" + object.path() + "' has unknown mesh '" + mesh->mesh +
                         "' (not one of the built-in meshes); not drawn");
          continue;
        }
        Instance instance;
        instance.model = transform->local_to_world();
        instance.normal_matrix = glm::transpose(glm::inverse(glm::mat3(instance.model)));
        instance.colour = mesh->colour;
        out.instances[kind].push_back(instance);
      } else if (const auto* camera = dynamic_cast<const Camera*>(component.get())) {
        // Strictly greater, so among equal depths the first camera met in scene order stays.
        if (!out.camera || camera->depth > out.camera->depth) out.camera = camera;
      } else if (const auto* effect = dynamic_cast<const ParticleEffect*>(component.get())) {
        if (effect->is_playing()) add_particles(*effect, *transform, now, out, warned);
      }
    }
    for (auto it = transform->children().rbegin(); it != transform->children().rend(); ++it)
      stack.push_back(*it);
  }
  // ranges() brings its spans up to date here if members changed; a batch with none left would
  // only cost an empty call.
  for (const auto& batch : world.service<StaticBatches>().batches())
    if (!batch->ranges().empty()) out.batches.push_back(batch.get());
}

}  // namespace fh::render
