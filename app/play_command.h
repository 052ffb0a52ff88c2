#pragma once
// A run of the game itself: the profile, the world, the scene, and a frame-loop driver.

#include <filesystem>

#include "app/command_line.h"

namespace fh::app {

/// Plays until the frame count is reached or Ctrl-C (SIGINT or SIGTERM) asks to stop; the exit code.
/// Refuses to start (exit code 1) when an asset file is broken, before anything saved is touched.
/// Throws PrefsError when no preference store can be had.
int play(const Options& options, const std::filesystem::path& data_dir);

}  // namespace fh::app
