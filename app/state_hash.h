#pragma once
// A fingerprint of the game's state, for telling whether two runs (a recording and its replay, two runs
// of one seed) are in the same place.

#include <cstdint>

namespace fh {
class World;
}

namespace fh::app {

/// A stable 64-bit hash (app/fnv.h, over a fixed encoding) of what defines the game's state: the clock
/// (frames, scaled and real ticks, time scale); every object in the scene, walked from the roots in
/// order (name, active flag, local pose, and a label's text or an image's fill); the profile's
/// running values (coins, gems, level, attempt, harvester) and the harvester's bin. Floats count by their
/// bits, so equal states give equal hashes on every run of one build, and a drift of one ulp shows.
std::uint64_t state_hash(World& world);

}  // namespace fh::app
