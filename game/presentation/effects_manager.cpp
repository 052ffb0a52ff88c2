/*
 * Plays the game's particle effects in two ways. Confetti, tree and upgrade effects are single
 * scene objects that are replayed in place, the tree's being moved first. Crop and spawn effects
 * go through Burst, which makes a new copy from a template for each call, so several can be
 * visible at once.
 */
#include "game/presentation/effects_manager.h"

#include "game/flow/level_manager.h"

namespace fh::game {
namespace {

// Counted from the moment a copy is made; an effect lasting longer than this is cut off.
constexpr float kBurstSeconds = 1.0f;
const Vec3 kAboveCrop{0.0f, 3.0f, 0.0f};
// The harvester shop's spawn spot on the first deck; each deck move adds `increase` along x.
constexpr float kSpawnX = 17.11f;
constexpr float kSpawnY = 3.35f;
constexpr float kSpawnZ = -4.82f;
const Vec3 kSpawnEuler{-90.0f, 0.0f, 0.0f};

}  // namespace

// A friend of the manager, as most of the effects it registers are private.
struct EffectsManagerFields {
  static void declare(Fields<EffectsManager>& f) {
    f.required("strawberryEffect", &EffectsManager::strawberryEffect);
    f.required("pumpkinEffect", &EffectsManager::pumpkinEffect);
    f.required("cornEffect", &EffectsManager::cornEffect);
    f.required("SpawnEffect", &EffectsManager::SpawnEffect);
    f.required("speedUpgradeEffect", &EffectsManager::speedUpgradeEffect);
    f.required("spikeUpgradeEffect", &EffectsManager::spikeUpgradeEffect);
    f.required("treeEffect", &EffectsManager::treeEffect);
    f.required("confettiEffect", &EffectsManager::confettiEffect);
  }
};

const Register<EffectsManager> effects_manager_type("EffectsManager", EffectsManagerFields::declare);

void EffectsManager::on_created() {
  claim_instance();
}

void EffectsManager::PlayConfetti() {
  confettiEffect->play();
}

void EffectsManager::PlayTreeEffect(Vec3 pos) {
  // All felled trees share this one effect, so a second tree felled soon after the first moves it
  // away from there.
  treeEffect->transform().set_position(pos);
  treeEffect->play();
}

void EffectsManager::PlaySpeedUpgradeEffect() {
  speedUpgradeEffect->play();
}

void EffectsManager::PlaySpikeUpgradeEffect() {
  spikeUpgradeEffect->play();
}

void EffectsManager::PlayStrayberryEffect(Vec3 position) {
  Burst(*strawberryEffect, position + kAboveCrop, std::nullopt);
}

void EffectsManager::PlayPumpkinEffect(Vec3 position) {
  Burst(*pumpkinEffect, position + kAboveCrop, std::nullopt);
}

void EffectsManager::PlayCornEffect(Vec3 position) {
  Burst(*cornEffect, position + kAboveCrop, std::nullopt);
}

void EffectsManager::PlaySpawnEffect() {
  // Follows the deck along x only: an increase of 100 puts the effect at x = 117.11, with y and z
  // unchanged.
  const float x = static_cast<float>(LevelManager::Instance()->increase) + kSpawnX;
  Burst(*SpawnEffect, Vec3(x, kSpawnY, kSpawnZ), euler(kSpawnEuler));
}

void EffectsManager::Burst(const Template& effect, Vec3 position, const std::optional<Quat>& rotation) {
  Spawn spawn;
  spawn.position = position;
  spawn.rotation = rotation;  // none keeps the template's own
  Object& made = world().instantiate(effect, spawn);
  // The delayed destroy is the copy's whole clean-up, so callers keep no reference to it.
  world().destroy(made, kBurstSeconds);
}

}  // namespace fh::game
