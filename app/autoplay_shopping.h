#pragma once
// How the autoplay bot spends its coins, decided at the start of each level.

namespace fh::app {

/// What the bot drives to a shop for.
struct Errand {
  enum class Kind { None, Upgrade, Harvester };
  Kind kind = Kind::None;
  /// For an upgrade: the speed track, else the spike track.
  bool speed = true;
  /// For a harvester: its catalogue index.
  int harvester = -1;
};

/// A saver's way with money: the next harvester of the catalogue as soon as the coins cover it;
/// otherwise one upgrade, on the track with fewer, when the coins cover that and the current harvester
/// has fewer upgrades than the harvesters owned (no limit once every harvester is owned), so coins are
/// still put by for the next machine.
Errand PlanErrand(int coins);

}  // namespace fh::app
