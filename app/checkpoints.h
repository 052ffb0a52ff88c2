#pragma once
// State hashes along a run (--hash-every N), so that two runs can be compared frame by frame.

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "platform/system.h"

namespace fh {
class World;
}

namespace fh::app {

/// Every `every` frames, as the frame begins (in the Input slot, before any input of the frame), hashes
/// the world's state (app/state_hash.h), prints "state hash at frame F: H" on `out` when there is one and
/// hands the hash to `on_hash` when set.
class Checkpoints : public System {
 public:
  Checkpoints(World& world, std::uint64_t every, std::ostream* out,
              std::function<void(std::uint64_t)> on_hash = {});
  ~Checkpoints() override;

 private:
  void before_frame() override;

  World& world_;
  std::uint64_t every_;
  std::ostream* out_;
  std::function<void(std::uint64_t)> on_hash_;
};

}  // namespace fh::app
