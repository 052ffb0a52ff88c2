#pragma once
// fieldhop --replay: a recording's frames and input given to the world again, in place of a player and
// the bot, with the recorded state hashes checked on the way.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/replay_file.h"
#include "platform/system.h"
#include "runtime/pointer.h"

namespace fh {
class World;
}

namespace fh::app {

/// Where a replay first left its recording.
struct Divergence {
  std::uint64_t frame = 0;
  std::uint64_t recorded = 0, replayed = 0;
};

/// In the Input slot, gives each frame the input its recording gave it, through the world's input tap
/// (pointers of its own, one per recorded pointer), after checking the state hash the recording holds
/// for the frame. The driver asks next_frame() before each step for the frame's length.
class Replayer : public System {
 public:
  Replayer(World& world, const Replay& replay);
  ~Replayer() override;

  /// The next frame's length in seconds, after giving the world what the recording gave it between the
  /// frames (the screen's size, focus changes); none once the recording is played out or the replay has
  /// left it.
  std::optional<double> next_frame();
  /// Frames played so far.
  std::uint64_t frames() const { return next_; }
  const std::optional<Divergence>& divergence() const { return divergence_; }

 private:
  void before_frame() override;
  void give(const InputEvent& event);

  World& world_;
  const Replay& replay_;
  std::size_t next_ = 0;
  std::vector<std::unique_ptr<Pointer>> pointers_;
  std::optional<Divergence> divergence_;
};

}  // namespace fh::app
