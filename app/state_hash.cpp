/*
 * Feeds one running hash with the clock, then the scene depth first, a parent before its children,
 * then the profile and the bin if the world has them. The order and width of what is fed are part
 * of the result: any change here gives different hashes, so those taken earlier no longer compare.
 */
#include "app/state_hash.h"

#include <typeinfo>

#include "app/fnv.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/collection_stack.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace fh::app {
namespace {

// A dozen words an object.
void object_state(Fnv& fnv, const Transform& t) {
  const Object& o = t.object();
  fnv.text(o.name());
  fnv.word(o.active_self());
  fnv.vec(t.local_position());
  // Taken component by component, so a quaternion and its negation hash differently although they
  // turn an object the same way.
  const Quat r = t.local_rotation();
  fnv.number(r.w);
  fnv.vec(Vec3(r.x, r.y, r.z));
  fnv.vec(t.local_scale());
  // By exact type, which is cheaper than a cast per kind and component; neither has subclasses.
  for (const auto& owned : o.components()) {
    const Component& component = *owned;
    const std::type_info& type = typeid(component);
    if (type == typeid(Label))
      fnv.text(static_cast<const Label&>(component).text);
    else if (type == typeid(Image))
      fnv.number(static_cast<const Image&>(component).fill_amount());
  }
  // The count fixes the tree's shape: A holding B holding C feeds 1, 1, 0, while A holding both B
  // and C feeds 2, 0, 0. Without it the two could hash alike.
  fnv.word(static_cast<std::uint32_t>(t.child_count()));
  for (const Transform* child : t.children()) object_state(fnv, *child);
}

}  // namespace

std::uint64_t state_hash(World& world) {
  Fnv fnv;
  const Clock& clock = world.clock();
  fnv.word(clock.frame_count());
  fnv.word(static_cast<std::uint64_t>(clock.ticks()));
  fnv.word(static_cast<std::uint64_t>(clock.unscaled_ticks()));
  fnv.number(clock.time_scale());
  fnv.word(world.roots().size());
  for (const Transform* root : world.roots()) object_state(fnv, *root);
  if (auto* prefs = world.find<game::UserPrefs>()) {
    for (const int value :
         {prefs->Coins(), prefs->Gems(), prefs->LevelIndex(), prefs->AttemptNum(), prefs->HarvesterEquipped})
      fnv.word(static_cast<std::uint32_t>(value));
  }
  if (const auto* stack = world.find<game::CollectionStack>()) {
    fnv.word(stack->CollectedMaterials.size());
    fnv.word(static_cast<std::uint32_t>(stack->Capacity()));
  }
  return fnv.value();
}

}  // namespace fh::app
