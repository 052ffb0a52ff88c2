/*
 * Hooks state hashing into the world's frame loop: the constructor registers the object as a
 * system and the destructor takes it out again, so the world must outlive it. The stream and the
 * callback are independent, and either may be absent.
 */
#include "app/checkpoints.h"

#include <ostream>

#include "app/fnv.h"
#include "app/state_hash.h"
#include "platform/world.h"

namespace fh::app {

Checkpoints::Checkpoints(World& world, std::uint64_t every, std::ostream* out,
                         std::function<void(std::uint64_t)> on_hash)
    : world_(world), every_(every), out_(out), on_hash_(std::move(on_hash)) {
  world_.add_system(*this, Slot::Input);
}

Checkpoints::~Checkpoints() {
  world_.remove_system(*this);
}

void Checkpoints::before_frame() {
  const std::uint64_t frame = world_.clock().frame_count();
  // An interval of 0 turns hashing off, and testing it first keeps the modulo from dividing by
  // zero.
  if (every_ == 0 || frame % every_ != 0) return;
  const std::uint64_t hash = state_hash(world_);
  if (out_) *out_ << "state hash at frame " << frame << ": " << hash_text(hash) << '\n';
  if (on_hash_) on_hash_(hash);
}

}  // namespace fh::app
