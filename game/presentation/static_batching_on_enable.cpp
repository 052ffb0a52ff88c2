#include "game/presentation/static_batching_on_enable.h"

#include <vector>

#include "platform/render.h"

namespace fh::game {
namespace {

// Batches are this many world units square on the ground: small enough that the camera's view leaves
// most of a field's cells out, large enough that a field costs tens of draw calls, not thousands.
constexpr float kBatchCell = 4.0f;

// Depth first, parents before children; a branch that is not active in the hierarchy is left out whole.
void CollectActive(Transform& t, std::vector<Transform*>& out) {
  if (!t.object().active_in_hierarchy()) return;
  out.push_back(&t);
  for (Transform* child : t.children()) CollectActive(*child, out);
}

}  // namespace

const Register<StaticBatchingOnEnable> static_batching_on_enable_type("StaticBatchingOnEnable");

void StaticBatchingOnEnable::on_first_frame() {
  UpdateBatching();
}

void StaticBatchingOnEnable::UpdateBatching() {
  std::vector<Transform*> transforms;
  CollectActive(transform(), transforms);
  std::vector<Object*> objects;
  for (Transform* t : transforms)
    if (t->object().active_self() && t->object().is_static()) objects.push_back(&t->object());
  world().service<StaticBatches>().combine(object(), objects, kBatchCell);
}

}  // namespace fh::game
