#pragma once
// A run of the game in a window, when there is a display to open one on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/command_line.h"

namespace fh {
class World;
}

namespace fh::app {

/// Plays `world` in a window of --window's size, `frames` frames of 1/60 s (none: real time until
/// stopped), with the sound card open, and saves --screenshot after the last frame. False, having logged
/// one line "no display: ...", when no window can be opened; the world has not stepped then and the
/// caller runs headless. Throws std::runtime_error when --screenshot was asked for and cannot be taken.
/// A replay gives `next_frame` (see WindowedRun), which then sets each frame's length. `finish` is what
/// the program does after the run (see WindowedRun): the caller calls it once this returns true.
/// `on_frame` is told after every frame the seconds of wall time its work took, the pacing wait left out.
bool play_in_window(World& world, const Options& options, std::optional<std::uint64_t> frames,
                    const std::atomic<bool>& stop, std::function<std::optional<double>()> next_frame = {},
                    std::function<int()> finish = {}, std::function<void(double)> on_frame = {});

}  // namespace fh::app
