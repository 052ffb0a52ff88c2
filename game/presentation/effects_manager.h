#pragma once
// The game's particle effects: confetti at level completion, a burst at each felled tree and over each
// harvested crop, the spawn effect in the harvester shop and one effect per kind of upgrade.

#include <memory>
#include <optional>

#include "platform/effects.h"
#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class EffectsManager : public Behaviour, public SingleInstance<EffectsManager> {
 public:
  void PlayConfetti();
  /// Moves the tree effect to `pos` and plays it.
  void PlayTreeEffect(Vec3 pos);
  void PlaySpeedUpgradeEffect();
  void PlaySpikeUpgradeEffect();
  /// A strawberry (or carrot) burst 3 units above `position`, gone a second later.
  void PlayStrayberryEffect(Vec3 position);
  void PlayPumpkinEffect(Vec3 position);
  void PlayCornEffect(Vec3 position);
  /// The spawn effect at the harvester shop of the current deck, gone a second later.
  void PlaySpawnEffect();

 protected:
  void on_created() override;

 private:
  friend struct EffectsManagerFields;

  std::shared_ptr<const Template> strawberryEffect;
  std::shared_ptr<const Template> pumpkinEffect;
  std::shared_ptr<const Template> cornEffect;
  std::shared_ptr<const Template> SpawnEffect;

 public:
  /// Scene effects at the upgrade shop; they travel with the deck.
  Ref<ParticleEffect> speedUpgradeEffect;
  Ref<ParticleEffect> spikeUpgradeEffect;
  /// Stands over the deck's collection point, where the level is completed; it travels with the deck.
  Ref<ParticleEffect> confettiEffect;

 private:
  Ref<ParticleEffect> treeEffect;

  /// A fresh copy of `effect` at `position`, destroyed a second later.
  void Burst(const Template& effect, Vec3 position, const std::optional<Quat>& rotation);
};

}  // namespace fh::game
