#pragma once
// A run of the game itself: the profile, the world, the scene, and a frame-loop driver.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

#include "app/command_line.h"

namespace fh {
class World;
}

namespace fh::app {

/// Plays until the frame count is reached or Ctrl-C (SIGINT or SIGTERM) asks to stop; the exit code.
/// Refuses to start (exit code 1) when an asset file is broken, before anything saved is touched.
/// Throws PrefsError when no preference store can be had.
/// With --record, writes the recording as it goes and completes it at the end. Every run ends by
/// printing its state hash (app/state_hash.h) on standard output, and with --hash-every N one every N
/// frames on the way.
int play(const Options& options, const std::filesystem::path& data_dir);

/// "state hash at the end, after frame N: H", the last line of every run.
void print_end_hash(World& world, std::uint64_t hash, std::ostream& out);

}  // namespace fh::app
