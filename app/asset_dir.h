#pragma once
// Where the game's asset files are when the command line does not say: beside the binary, wherever it
// was built or installed, never a path compiled in.

#include <cstdint>
#include <filesystem>

namespace fh::app {

/// The first of these that holds the game's scene: `<binary dir>/../share/fieldhop/assets` (an
/// installed game, see the install rules), `<binary dir>/../share/games/fieldhop` (the Debian package's
/// /usr/games/fieldhop) and `<binary dir>/assets` (the build tree, where the build links it to the
/// source's assets). When neither does, the installed place, so that the error names
/// where the game looked.
std::filesystem::path default_assets_dir();

/// A fingerprint of the asset set in `folder`: every file's path (relative, '/'-separated) and bytes, in
/// path order. Throws std::runtime_error naming a file that cannot be read.
std::uint64_t asset_set_hash(const std::filesystem::path& folder);

}  // namespace fh::app
