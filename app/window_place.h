#pragma once
// Where the player's window was last left, kept in a small file of its own beside the profile (the
// profile's store keeps only the game's own keys).

#include <filesystem>
#include <optional>

#include "runtime/window/windowed.h"

namespace fh::app {

/// `window.json` in the data dir.
std::filesystem::path window_place_file(const std::filesystem::path& data_dir);

/// The place kept in `file`; none when there is no file yet. A file that is not one of ours, or holds
/// sizes no window can have, is logged as a warning naming it and counts as none.
std::optional<WindowPlace> read_window_place(const std::filesystem::path& file);

/// Keeps `place` in `file`, put in place whole; a failure is logged as a warning, never stops the game.
void write_window_place(const std::filesystem::path& file, const WindowPlace& place);

}  // namespace fh::app
