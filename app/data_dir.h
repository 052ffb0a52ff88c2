#pragma once
// Where the player's profile lives on this machine.

#include <filesystem>
#include <optional>

namespace fh::app {

/// `chosen` when given, else the platform's per-user data folder; the folder is made if missing.
/// Throws std::runtime_error (or a filesystem error) when there is no such folder to be had.
std::filesystem::path data_dir(const std::optional<std::filesystem::path>& chosen);

/// The preference store inside a data dir.
std::filesystem::path prefs_file(const std::filesystem::path& data_dir);

}  // namespace fh::app
