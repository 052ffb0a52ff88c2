#include "game/shop/harvester_upgrade_data.h"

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

// What each authored start may be: wide around the shipped harvesters (6 to 8 forward, 8 to 10 turning,
// a spike of 1 to 1.25), narrow enough that ten upgrades on top still give a harvester that can be
// steered across a field and cut with: a speed of 1e-30 never leaves its pad, and a spike of 2^31
// covers the world.
struct Playable {
  const char* what;
  float least;
  float most;
};
constexpr Playable kMovementStart{"movement speed", 1.0f, 20.0f};
constexpr Playable kRotationStart{"rotation speed", 1.0f, 200.0f};
constexpr Playable kSpikeStart{"spike size", 0.1f, 5.0f};

// The values a track must author: how many, and each within what the game can play.
std::string CheckTrack(const UpgradeType& track, const char* name, const std::vector<Playable>& values) {
  if (track.defaultValues.size() < values.size())
    return std::string("the ") + name + " track needs " + std::to_string(values.size()) +
           " defaultValues, not " + std::to_string(track.defaultValues.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float value = track.defaultValues[i];
    const Playable& playable = values[i];
    if (!(value >= playable.least && value <= playable.most))
      return std::string("the ") + name + " track's defaultValues[" + std::to_string(i) + "] (" +
             playable.what + ") must be from " + log::number(playable.least) + " to " +
             log::number(playable.most) + ", not " + log::number(value);
  }
  return "";
}

}  // namespace

const Register<HarvesterUpgradeData> harvester_upgrade_data_type("HarvesterUpgradeData", [](auto& f) {
  f.field("id", &HarvesterUpgradeData::id);
  f.field("upgradeType", &HarvesterUpgradeData::upgradeType);
  f.check([](const HarvesterUpgradeData& data) -> std::string {
    if (data.upgradeType.size() < 2)
      return "upgradeType needs two tracks, spike then speed, not " + std::to_string(data.upgradeType.size());
    const std::string spike = CheckTrack(data.upgradeType[0], "spike", {kSpikeStart});
    return spike.empty() ? CheckTrack(data.upgradeType[1], "speed", {kMovementStart, kRotationStart}) : spike;
  });
});

namespace {

constexpr float kMovementStep = 0.5f;
constexpr float kRotationStep = 1.0f;
constexpr float kSpikeStep = 0.01f;
// Ten upgrades fill a bar, and the shop sells no more.
constexpr float kFillStep = 0.1f;
constexpr int kMostUpgrades = 10;

float fill_of(int count) {
  return static_cast<float>(count) / 10.0f;
}

// Every key is the asset's id followed directly by the value's name.
template <class T>
T stored(const std::string& id, const char* suffix, T fallback) {
  return UserPrefs::Instance().GetValue(id + suffix, fallback);
}

// A stored speed or size is progress only where upgrades could have taken it: from the least start an
// author may give to ten steps above the most (assets that share an id share their values, so the bound
// is every harvester's, not this one's). Anything else (not finite, zero, a speed no field can be driven
// at) is damage, and the authored value stands in.
float stored_measure(const std::string& id, const char* suffix, float fallback, const Playable& start,
                     float step) {
  const float value = stored(id, suffix, fallback);
  const float most = start.most + static_cast<float>(kMostUpgrades) * step;
  if (value >= start.least && value <= most) return value;
  log::warning("the stored " + id + suffix + " " + log::number(value) + " is no " + start.what +
               " a harvester can have (from " + log::number(start.least) + " to " + log::number(most) +
               "); using " + log::number(fallback));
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
  return stored_measure(id, "movementSpeed", speedTrack().defaultValues[0], kMovementStart, kMovementStep);
}

float HarvesterUpgradeData::GetRotationSpeed() const {
  return stored_measure(id, "rotationSpeed", speedTrack().defaultValues[1], kRotationStart, kRotationStep);
}

float HarvesterUpgradeData::GetSpikeSize() const {
  return stored_measure(id, "spikeSize", spikeTrack().defaultValues[0], kSpikeStart, kSpikeStep);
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
