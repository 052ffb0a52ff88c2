#pragma once
// Where the player's profile lives on this machine.

#include <filesystem>
#include <optional>

namespace fh::app {

/// `chosen` when given, else the platform's per-user data folder ($XDG_DATA_HOME/fieldhop, else
/// ~/.local/share/fieldhop). Finding it makes nothing, so `fieldhop prefs` leaves a machine without a
/// profile as it was; the game makes the folder when it first opens the preference store in it.
/// Throws std::runtime_error when `chosen` is empty or there is no per-user folder to be had.
std::filesystem::path data_dir(const std::optional<std::filesystem::path>& chosen);

/// Makes the data dir `dir` (and the folders above it) for a run that saves. Throws std::runtime_error
/// naming the folder, why it cannot be made and how to choose another, when it cannot be.
void make_data_dir(const std::filesystem::path& dir);

/// The preference store inside a data dir.
std::filesystem::path prefs_file(const std::filesystem::path& data_dir);

}  // namespace fh::app
