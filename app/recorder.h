#pragma once
// fieldhop --record: the run's input written down as it enters the world (runtime/input_tap.h), with
// each frame's length and the state hashes along the way (app/replay_file.h has the format).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/replay_file.h"
#include "platform/system.h"
#include "runtime/input_tap.h"

namespace fh {
class World;
}

namespace fh::app {

/// Listens to the world's input tap and, in the Input slot, starts each frame's line. Input told
/// between frames (focus) goes on the next frame's line, input told during a frame on that frame's.
class Recorder : public System, public InputListener {
 public:
  /// Writes the header to `file` at once; throws ReplayError when it cannot.
  Recorder(World& world, const std::filesystem::path& file, const ReplayHeader& header);
  ~Recorder() override;

  /// The state hash as the current frame began (Checkpoints hands it over).
  void checkpoint(std::uint64_t hash);
  /// The run has ended properly, with `hash` after leaving: the end record, and the file is complete.
  void finish(std::uint64_t hash);

 private:
  void before_frame() override;
  void heard(const InputEvent& event) override;
  /// Begins the line of the frame under way when it has not been begun yet.
  void catch_up();

  World& world_;
  ReplayWriter writer_;
  std::uint64_t frame_ = 0;
  int screen_width_ = 0, screen_height_ = 0;
  std::vector<InputEvent> between_frames_;
};

}  // namespace fh::app
