// Static batching: mesh renderers copied once into world-space buffers per material, and kept track of
// through their enabled and destroyed hooks so that the batch draws only what is still there.

#include <algorithm>
#include <utility>

#include "platform/render.h"
#include "meshes.h"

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

StaticBatches::~StaticBatches() {
  // Renderers that outlive the service (none do in a world, whose objects go first) draw the usual way.
  for (const auto& batch : batches_)
    for (const StaticBatch::Member& member : batch->members_)
      if (MeshRenderer* renderer = member.renderer.get()) renderer->batch_ = nullptr;
}

int StaticBatches::combine(Object& root, const std::vector<Object*>& objects) {
  // First which renderers go into which of this call's batches (one per material), so that each batch's
  // buffers are sized once: a field of thousands of plants would otherwise copy them over and over.
  struct Taken {
    StaticBatch* batch;
    MeshRenderer* renderer;
    const render::IndexedMesh* mesh;
  };
  std::vector<Taken> taken;
  std::vector<StaticBatch*> made;
  struct Sizes {
    std::size_t vertices = 0, indices = 0, members = 0;
  };
  std::vector<Sizes> sizes;  // of each made batch
  for (Object* object : objects) {
    if (!object || object->destroying()) continue;
    for (const auto& component : object->components()) {
      auto* renderer = dynamic_cast<MeshRenderer*>(component.get());
      if (!renderer || renderer->batch_ || !renderer->active_and_enabled()) continue;
      const std::size_t kind = render::mesh_kind(renderer->mesh);
      if (kind == render::kMeshKinds) continue;  // left to the renderer, which warns about it
      auto found = std::find_if(made.begin(), made.end(), [&](const StaticBatch* b) {
        return b->mesh_ == renderer->mesh && b->colour_ == renderer->colour;
      });
      StaticBatch* batch = nullptr;
      const auto slot = static_cast<std::size_t>(found - made.begin());
      if (found != made.end()) {
        batch = *found;
      } else {
        auto fresh = std::make_unique<StaticBatch>();
        fresh->owner_ = this;
        fresh->id_ = next_id_++;
        fresh->root_ = &root;
        fresh->mesh_ = renderer->mesh;
        fresh->colour_ = renderer->colour;
        batch = fresh.get();
        made.push_back(batch);
        sizes.emplace_back();
        batches_.push_back(std::move(fresh));
      }
      const render::IndexedMesh& mesh = render::mesh_indexed(kind);
      sizes[slot].vertices += mesh.vertices.size();
      sizes[slot].indices += mesh.indices.size();
      ++sizes[slot].members;
      renderer->batch_ = batch;  // taken: the same object named twice gives it once
      taken.push_back({batch, renderer, &mesh});
    }
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i]->vertices_.reserve(sizes[i].vertices);
    made[i]->indices_.reserve(sizes[i].indices);
    made[i]->members_.reserve(sizes[i].members);
  }

  for (const Taken& t : taken) {
    StaticBatch& batch = *t.batch;
    MeshRenderer& renderer = *t.renderer;
    // Watching first: reading the world matrix below arms the watch for the first move after it.
    renderer.transform().add_watcher(renderer);
    renderer.watching_ = true;
    // The same products the instanced path makes per frame: the model matrix and its normal matrix.
    const glm::mat4& model = renderer.transform().local_to_world();
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(model)));
    const auto base = static_cast<std::uint32_t>(batch.vertices_.size());
    for (const MeshVertex& v : t.mesh->vertices)
      batch.vertices_.push_back({Vec3(model * glm::vec4(v.position, 1.0f)), normal_matrix * v.normal, v.colour});
    StaticBatch::Member member;
    member.renderer = &renderer;
    member.first = static_cast<std::uint32_t>(batch.indices_.size());
    member.count = static_cast<std::uint32_t>(t.mesh->indices.size());
    for (const std::uint32_t i : t.mesh->indices) batch.indices_.push_back(base + i);

    renderer.member_ = static_cast<std::uint32_t>(batch.members_.size());
    batch.members_.push_back(member);
    ++batch.drawn_;
    ++batch.alive_;
    batch.dirty_ = true;
    ++batch.revision_;
  }
  if (!made.empty()) ++revision_;
  return static_cast<int>(taken.size());
}

void StaticBatches::drop(StaticBatch& batch) {
  std::erase_if(batches_, [&](const std::unique_ptr<StaticBatch>& b) { return b.get() == &batch; });
  ++revision_;
}

}  // namespace fh
