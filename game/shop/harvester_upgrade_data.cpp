#include "game/shop/harvester_upgrade_data.h"

#include "game/flow/references.h"
#include "game/flow/user_prefs.h"

namespace fh::game {

// The bars are scene objects and cannot be named from an asset file; GetUpgradeData binds them.
const Register<UpgradeType> upgrade_type_record("UpgradeType", [](auto& f) {
  f.field("name", &UpgradeType::name);
  f.field("defaultValues", &UpgradeType::defaultValues);
  f.field("upgradeIndex", &UpgradeType::upgradeIndex);
  f.field("priceArray", &UpgradeType::priceArray);
});

const Register<HarvesterUpgradeData> harvester_upgrade_data_type("HarvesterUpgradeData", [](auto& f) {
  f.field("id", &HarvesterUpgradeData::id);
  f.field("upgradeType", &HarvesterUpgradeData::upgradeType);
});

namespace {

constexpr float kMovementStep = 0.5f;
constexpr float kRotationStep = 1.0f;
constexpr float kSpikeStep = 0.01f;
// Ten upgrades fill a bar.
constexpr float kFillStep = 0.1f;

float fill_of(int count) {
  return static_cast<float>(count) / 10.0f;
}

// Every key is the asset's id followed directly by the value's name.
template <class T>
T stored(const std::string& id, const char* suffix, T fallback) {
  return UserPrefs::Instance().GetValue(id + suffix, fallback);
}

template <class T>
void store(const std::string& id, const char* suffix, T value) {
  UserPrefs::Instance().SetValue(id + suffix, value);
}

// The bar shown in the shop moves from its own fill, not from the stored one.
void advance(Image& bar) {
  bar.set_fill_amount(bar.fill_amount() + kFillStep);
}

}  // namespace

float HarvesterUpgradeData::GetMovementSpeed() const {
  return stored(id, "movementSpeed", speedTrack().defaultValues[0]);
}

float HarvesterUpgradeData::GetRotationSpeed() const {
  return stored(id, "rotationSpeed", speedTrack().defaultValues[1]);
}

float HarvesterUpgradeData::GetSpikeSize() const {
  return stored(id, "spikeSize", spikeTrack().defaultValues[0]);
}

int HarvesterUpgradeData::GetSpeedUpgradeIndex() const {
  return stored(id, "speedIndex", speedTrack().upgradeIndex);
}

int HarvesterUpgradeData::GetSpikeUpgradeIndex() const {
  return stored(id, "spikeIndex", spikeTrack().upgradeIndex);
}

float HarvesterUpgradeData::GetSpeedFillBarSize() const {
  return stored(id, "speedFillBar", fill_of(speedTrack().upgradeIndex));
}

float HarvesterUpgradeData::GetSpikeFillBarSize() const {
  return stored(id, "spikeFillBar", fill_of(spikeTrack().upgradeIndex));
}

void HarvesterUpgradeData::SetSpeed() {
  store(id, "movementSpeed", GetMovementSpeed() + kMovementStep);
  store(id, "rotationSpeed", GetRotationSpeed() + kRotationStep);
  advance(*speedTrack().speedBar);
  SetSpeedUpgradeIndex();
}

void HarvesterUpgradeData::SetSpeedUpgradeIndex() {
  store(id, "speedIndex", GetSpeedUpgradeIndex() + 1);
  store(id, "speedFillBar", GetSpeedFillBarSize() + kFillStep);
}

void HarvesterUpgradeData::SetSpikeSize() {
  store(id, "spikeSize", GetSpikeSize() + kSpikeStep);
  advance(*spikeTrack().spikeBar);
  SetSpikeUpgradeIndex();
}

void HarvesterUpgradeData::SetSpikeUpgradeIndex() {
  store(id, "spikeIndex", GetSpikeUpgradeIndex() + 1);
  store(id, "spikeFillBar", GetSpikeFillBarSize() + kFillStep);
}

void HarvesterUpgradeData::GetUpgradeData() {
  References& refs = *References::Instance();
  spikeTrack().spikeBar = refs.spikeFillBar;
  speedTrack().speedBar = refs.speedFillBar;
  // The fills are shown before the counts are mirrored, so an absent fill key still falls back to the
  // authored count.
  speedTrack().speedBar->set_fill_amount(GetSpeedFillBarSize());
  spikeTrack().spikeBar->set_fill_amount(GetSpikeFillBarSize());
  // From here on the defaults equal the stored values, whether or not the keys exist.
  speedTrack().defaultValues[0] = GetMovementSpeed();
  speedTrack().defaultValues[1] = GetRotationSpeed();
  spikeTrack().defaultValues[0] = GetSpikeSize();
  spikeTrack().upgradeIndex = GetSpikeUpgradeIndex();
  speedTrack().upgradeIndex = GetSpeedUpgradeIndex();
}

}  // namespace fh::game
