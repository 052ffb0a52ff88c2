#include "game/shop/harvester_upgrade_data.h"

#include <cmath>
#include <string>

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

namespace {

// The values a track must author: how many, and that each is a speed or size something can drive with.
std::string CheckTrack(const UpgradeType& track, const char* name, std::size_t needed) {
  if (track.defaultValues.size() < needed)
    return std::string("the ") + name + " track needs " + std::to_string(needed) + " defaultValues, not " +
           std::to_string(track.defaultValues.size());
  for (const float value : track.defaultValues)
    if (!std::isfinite(value) || value <= 0.0f)
      return std::string("the ") + name + " track's defaultValues must be above 0, not " +
             std::to_string(value);
  return "";
}

}  // namespace

const Register<HarvesterUpgradeData> harvester_upgrade_data_type("HarvesterUpgradeData", [](auto& f) {
  f.field("id", &HarvesterUpgradeData::id);
  f.field("upgradeType", &HarvesterUpgradeData::upgradeType);
  f.check([](const HarvesterUpgradeData& data) -> std::string {
    if (data.upgradeType.size() < 2)
      return "upgradeType needs two tracks, spike then speed, not " + std::to_string(data.upgradeType.size());
    const std::string spike = CheckTrack(data.upgradeType[0], "spike", 1);
    return spike.empty() ? CheckTrack(data.upgradeType[1], "speed", 2) : spike;
  });
});

namespace {

constexpr float kMovementStep = 0.5f;
constexpr float kRotationStep = 1.0f;
constexpr float kSpikeStep = 0.01f;
// Far beyond anything ten upgrades give: a stored value past these is damage.
constexpr float kMostMovementSpeed = 100.0f;
constexpr float kMostRotationSpeed = 1000.0f;
constexpr float kMostSpikeSize = 10.0f;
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

// A stored speed or size no harvester can drive with (not finite, not above zero, or beyond what
// upgrades could ever reach) is damage, not progress: the authored value stands in for it.
float stored_measure(const std::string& id, const char* suffix, float fallback, float most) {
  const float value = stored(id, suffix, fallback);
  if (std::isfinite(value) && value > 0.0f && value <= most) return value;
  log::warning("the stored " + id + suffix + " " + std::to_string(value) +
               " is no value a harvester can use; " + "using " + std::to_string(fallback));
  return fallback;
}

template <class T>
void store(const std::string& id, const char* suffix, T value) {
  UserPrefs::Instance().SetValue(id + suffix, value);
}

// The bar shown in the shop moves from its own fill, not from the stored one.
void advance(Image& bar) {
  bar.set_fill_amount(bar.fill_amount() + kFillStep);
}

// A purchase keeps the in-memory defaults equal to what it stores, as GetUpgradeData leaves them: should
// the store be found damaged and start afresh, the fallbacks are the upgrades the player has bought.
template <class T>
void store_and_mirror(const std::string& id, const char* suffix, T& mirror, T value) {
  mirror = value;
  store(id, suffix, value);
}

}  // namespace

float HarvesterUpgradeData::GetMovementSpeed() const {
  return stored_measure(id, "movementSpeed", speedTrack().defaultValues[0], kMostMovementSpeed);
}

float HarvesterUpgradeData::GetRotationSpeed() const {
  return stored_measure(id, "rotationSpeed", speedTrack().defaultValues[1], kMostRotationSpeed);
}

float HarvesterUpgradeData::GetSpikeSize() const {
  return stored_measure(id, "spikeSize", spikeTrack().defaultValues[0], kMostSpikeSize);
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
  store_and_mirror(id, "movementSpeed", speedTrack().defaultValues[0], GetMovementSpeed() + kMovementStep);
  store_and_mirror(id, "rotationSpeed", speedTrack().defaultValues[1], GetRotationSpeed() + kRotationStep);
  advance(*speedTrack().speedBar);
  SetSpeedUpgradeIndex();
}

void HarvesterUpgradeData::SetSpeedUpgradeIndex() {
  // The fill's fallback follows the count, so it is read before the count moves on.
  const float fill = GetSpeedFillBarSize() + kFillStep;
  store_and_mirror(id, "speedIndex", speedTrack().upgradeIndex, GetSpeedUpgradeIndex() + 1);
  store(id, "speedFillBar", fill);
}

void HarvesterUpgradeData::SetSpikeSize() {
  store_and_mirror(id, "spikeSize", spikeTrack().defaultValues[0], GetSpikeSize() + kSpikeStep);
  advance(*spikeTrack().spikeBar);
  SetSpikeUpgradeIndex();
}

void HarvesterUpgradeData::SetSpikeUpgradeIndex() {
  const float fill = GetSpikeFillBarSize() + kFillStep;
  store_and_mirror(id, "spikeIndex", spikeTrack().upgradeIndex, GetSpikeUpgradeIndex() + 1);
  store(id, "spikeFillBar", fill);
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
