#pragma once
// One harvester's upgrade tracks (spike and speed): the authored starting values, and the upgraded
// values kept in the preference store under keys that start with the asset's id.

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {

/// One upgrade track as authored. The bars are scene objects, so they are bound at run time by
/// `HarvesterUpgradeData::GetUpgradeData`, never from the asset file.
struct UpgradeType {
  /// The upgrade shop's spike bar; used on the spike track only.
  Ref<Image> spikeBar;
  /// The upgrade shop's speed bar; used on the speed track only.
  Ref<Image> speedBar;
  /// Label for authors; nothing reads it.
  std::string name;
  /// Spike track: [0] spike size. Speed track: [0] movement speed, [1] rotation speed.
  std::vector<float> defaultValues;
  /// Upgrades bought, as authored; the default of the stored count.
  int upgradeIndex = 0;
  /// Unused: the shop charges a flat price.
  std::vector<float> priceArray{200, 250, 300};
};

/// The only reader and writer of a harvester's upgraded values. `upgradeType[0]` is the spike track,
/// `upgradeType[1]` the speed track; both must be authored.
class HarvesterUpgradeData : public DataAsset {
 public:
  /// Prefix of every stored key; assets sharing an id share their progress.
  std::string id;
  std::vector<UpgradeType> upgradeType;

  // Stored values, or the authored defaults (read at the time of the call) when absent.
  float GetMovementSpeed() const;
  float GetRotationSpeed() const;
  /// Local x scale of the spike.
  float GetSpikeSize() const;
  int GetSpeedUpgradeIndex() const;
  int GetSpikeUpgradeIndex() const;
  /// Absent: the authored count / 10.
  float GetSpeedFillBarSize() const;
  float GetSpikeFillBarSize() const;

  /// One speed upgrade: faster driving and turning, a fuller speed bar, then `SetSpeedUpgradeIndex`.
  void SetSpeed();
  /// Stored speed count + 1 and stored speed fill + 0.1.
  void SetSpeedUpgradeIndex();
  /// One spike upgrade: a bigger spike, a fuller spike bar, then `SetSpikeUpgradeIndex`.
  void SetSpikeSize();
  /// Stored spike count + 1 and stored spike fill + 0.1.
  void SetSpikeUpgradeIndex();

  /// Binds the bars of `References`, shows the stored fills on them and copies the stored values over
  /// the in-memory defaults. Runs whenever a harvester is enabled, so before any upgrade is bought.
  void GetUpgradeData();

 private:
  UpgradeType& spikeTrack() { return upgradeType[0]; }
  UpgradeType& speedTrack() { return upgradeType[1]; }
  const UpgradeType& spikeTrack() const { return upgradeType[0]; }
  const UpgradeType& speedTrack() const { return upgradeType[1]; }
};

}  // namespace fh::game
