// Static batching: mesh renderers gathered into batches per material and cell, their world-space
// triangles written when the renderer asks, and kept track of through their enabled and destroyed hooks
// so that the batch draws only what is still there.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/matrix.hpp>
#include <unordered_map>
#include <utility>

#include "closed_parts.h"
#include "draw_list.h"
#include "meshes.h"
#include "platform/render.h"

namespace fh {

void MeshRenderer::on_enabled() {
  if (batched()) batch_->set_drawn(member_, true);
}

void MeshRenderer::on_disabled() {
  if (batched()) batch_->set_drawn(member_, false);
}

void MeshRenderer::on_transform_changed(Transform& /*transform*/) {
  // Told from inside the setter that moved it: only note it. The batch stops drawing this one; the
  // instanced path draws it where it is from now on.
  if (left_) return;
  left_ = true;
  batch_->set_drawn(member_, false);
}

MeshRenderer::~MeshRenderer() {
  // A world that ends frees its objects without their destroyed hooks: the transform's list of watchers,
  // which others on the object still walk, must not keep this one.
  if (watching_) transform().remove_watcher(*this);
}

void MeshRenderer::on_destroyed() {
  if (watching_) {
    transform().remove_watcher(*this);
    watching_ = false;
  }
  if (!batch_) return;
  // The disabled hook has run already; forgetting the last member may end the batch, so it comes last.
  StaticBatch* batch = std::exchange(batch_, nullptr);
  batch->set_drawn(member_, false);
  batch->forget(member_);
}

const std::vector<StaticBatch::Range>& StaticBatch::ranges() const {
  if (!dirty_) return ranges_;
  dirty_ = false;
  ranges_.clear();
  for (const Member& member : members_) {
    if (!member.drawn) continue;
    if (!ranges_.empty() && ranges_.back().first + ranges_.back().count == member.first)
      ranges_.back().count += member.count;
    else
      ranges_.push_back({member.first, member.count});
  }
  return ranges_;
}

void StaticBatch::set_drawn(std::uint32_t member, bool drawn) {
  Member& m = members_[member];
  if (m.drawn == drawn) return;
  m.drawn = drawn;
  drawn_ += drawn ? 1 : -1;
  dirty_ = true;
  ++revision_;
}

void StaticBatch::forget(std::uint32_t member) {
  members_[member].renderer = nullptr;
  if (--alive_ == 0) owner_->drop(*this);  // ends this batch: nothing may follow
}

std::size_t StaticBatch::vertex_count() const {
  return members_.size() * render::mesh_indexed(kind_).vertices.size();
}

std::size_t StaticBatch::index_count() const {
  return members_.size() * render::mesh_indexed(kind_).indices.size();
}

Bounds StaticBatch::member_bounds(std::size_t member) const {
  return render::instance_bounds(models_[member], render::mesh_radius(kind_));
}

void StaticBatch::write_geometry(Geometry& out) const {
  const render::IndexedMesh& mesh = render::mesh_indexed(kind_);
  out.vertices.clear();
  out.indices.clear();
  out.vertices.reserve(members_.size() * mesh.vertices.size());
  out.indices.reserve(members_.size() * mesh.indices.size());
  for (const glm::mat4& model : models_) {
    // The same products the instanced path makes per frame: the model matrix and its normal matrix.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(model)));
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
      out.vertices.push_back({Vec3(model * glm::vec4(v.position, 1.0f)), normal_matrix * v.normal, v.colour});
    const bool mirrored = render::mirrors(model);
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      out.indices.push_back(base + mesh.indices[i]);
      out.indices.push_back(base + mesh.indices[mirrored ? i + 2 : i + 1]);
      out.indices.push_back(base + mesh.indices[mirrored ? i + 1 : i + 2]);
    }
  }
}

StaticBatches::~StaticBatches() {
  // Renderers that outlive the service (none do in a world, whose objects go first) draw the usual way.
  for (const auto& batch : batches_)
    for (const StaticBatch::Member& member : batch->members_)
      if (MeshRenderer* renderer = member.renderer.get()) renderer->batch_ = nullptr;
}

namespace {

// A batch of one combine call: its material and its cell of the ground.
struct BatchKey {
  std::size_t kind;
  Colour colour;
  std::int64_t x, z;
  friend bool operator==(const BatchKey&, const BatchKey&) = default;
};

struct BatchKeyHash {
  std::size_t operator()(const BatchKey& key) const {
    std::size_t h = key.kind;
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (int c = 0; c < 4; ++c) mix(std::hash<float>()(key.colour[c]));
    mix(std::hash<std::int64_t>()(key.x));
    mix(std::hash<std::int64_t>()(key.z));
    return h;
  }
};

// The ball holding every ball of `members`: around the middle of their extent.
Bounds enclosing(const std::vector<Bounds>& members) {
  if (members.empty()) return {};
  Vec3 low = members.front().centre - members.front().radius, high = low;
  for (const Bounds& b : members) {
    low = glm::min(low, b.centre - b.radius);
    high = glm::max(high, b.centre + b.radius);
  }
  Bounds out{0.5f * (low + high), 0.0f};
  for (const Bounds& b : members)
    out.radius = std::max(out.radius, glm::length(b.centre - out.centre) + b.radius);
  return out;
}

// The square of the ground a coordinate lies in. One farther than any field reaches shares the outermost
// square with its neighbours, and one that is no number (a broken template's pose) the middle one.
std::int64_t cell_of(float coordinate, float cell) {
  constexpr double kOutermost = 1e15;
  const double at = std::floor(static_cast<double>(coordinate) / cell);
  if (std::isnan(at)) return 0;
  return static_cast<std::int64_t>(std::clamp(at, -kOutermost, kOutermost));
}

}  // namespace

int StaticBatches::combine(Object& root, const std::vector<Object*>& objects, float cell) {
  if (!drawn_) return 0;
  // Only where each renderer stands is kept here; its world-space triangles are written when the
  // renderer uploads the batch, so combining a field of thousands of plants is a walk of them and no more.
  std::unordered_map<BatchKey, StaticBatch*, BatchKeyHash> made;
  std::vector<StaticBatch*> touched;
  int taken = 0;
  for (Object* object : objects) {
    if (!object || object->destroying()) continue;
    for (const auto& component : object->components()) {
      auto* renderer = component->as<MeshRenderer>();
      if (!renderer || renderer->batch_ || !renderer->active_and_enabled()) continue;
      const std::size_t kind = render::mesh_kind(renderer->mesh);
      if (kind == render::kMeshKinds) continue;  // left to the renderer, which warns about it
      // Watching first: reading the world matrix below arms the watch for the first move after it.
      renderer->transform().add_watcher(*renderer);
      renderer->watching_ = true;
      const glm::mat4& model = renderer->transform().local_to_world();
      BatchKey key{kind, renderer->colour, 0, 0};
      if (cell > 0.0f) {
        key.x = cell_of(model[3].x, cell);
        key.z = cell_of(model[3].z, cell);
      }
      StaticBatch*& batch = made[key];
      if (!batch) {
        auto fresh = std::make_unique<StaticBatch>();
        fresh->owner_ = this;
        fresh->id_ = next_id_++;
        fresh->root_ = &root;
        fresh->mesh_ = renderer->mesh;
        fresh->kind_ = kind;
        fresh->colour_ = renderer->colour;
        batch = fresh.get();
        touched.push_back(batch);
        batches_.push_back(std::move(fresh));
      }
      const auto span = static_cast<std::uint32_t>(render::mesh_indexed(kind).indices.size());
      StaticBatch::Member member;
      member.renderer = renderer;
      member.first = static_cast<std::uint32_t>(batch->members_.size()) * span;
      member.count = span;
      renderer->batch_ = batch;  // taken: the same object named twice gives it once
      renderer->member_ = static_cast<std::uint32_t>(batch->members_.size());
      batch->members_.push_back(member);
      batch->models_.push_back(model);
      ++batch->drawn_;
      ++batch->alive_;
      ++taken;
    }
  }
  std::vector<Bounds> balls;
  for (StaticBatch* batch : touched) {
    balls.clear();
    for (std::size_t m = 0; m < batch->members_.size(); ++m) balls.push_back(batch->member_bounds(m));
    batch->bounds_ = enclosing(balls);
    batch->dirty_ = true;
    ++batch->revision_;
  }
  if (!touched.empty()) ++revision_;
  return taken;
}

void StaticBatches::drop(StaticBatch& batch) {
  std::erase_if(batches_, [&](const std::unique_ptr<StaticBatch>& b) { return b.get() == &batch; });
  ++revision_;
}

}  // namespace fh
