#pragma once
// What a run of the game is given at its start besides its input, and the world made from it: the same
// for a run from the command line and for the replay of a recorded one.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs.h"

namespace fh {
class World;
}

namespace fh::app {

struct Options;

struct GameSetup {
  std::uint64_t seed = 0;
  /// The local ad network's settings (the rest are the network's defaults); it is seeded with `seed`.
  double ad_fill_rate = 1.0;
  double ad_load_latency = 0.5;
  double ad_show_failure_rate = 0.0;
  double social_cover = 0.0;
  bool hide_fps = false;
  std::string package_id;
  std::string privacy_policy;
};

/// The command line's setup, with `seed` (which the command line may leave to the clock).
GameSetup setup_from(const Options& options, std::uint64_t seed);

/// Writes `profile` (as PrefStore::entries() gave it) into `store`, as one group.
void write_profile(PrefStore& store, const std::vector<PrefStore::Entry>& profile);

/// A world on the asset set in `assets` with the profile `prefs`, writing its other files to `data_dir`,
/// set up as `setup` says and ready for its first frame. Null when an asset file is broken: every file is
/// read up front, each broken one named on `err`, so a run stops before its first frame, not in the
/// middle of a level.
std::unique_ptr<World> start_world(const GameSetup& setup, const std::filesystem::path& assets,
                                   std::unique_ptr<PrefStore> prefs, const std::filesystem::path& data_dir,
                                   std::ostream& err);

}  // namespace fh::app
