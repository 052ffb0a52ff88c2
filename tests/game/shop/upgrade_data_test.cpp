// Upgrade tracks: authored defaults, the stored values that replace them, and what one purchase moves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/flow/references.h"
#include "game/flow/user_prefs.h"
#include "game/shop/harvester_upgrade_data.h"
#include "tests/game/shop/shop_world.h"

namespace fh::game::test {
namespace {

using Kind = PrefStore::Kind;

// Spike track: size 1.5, 2 bought. Speed track: 8 forward, 120 turning, 3 bought.
std::unique_ptr<HarvesterUpgradeData> make_upgrades(std::string id) {
  // Track 0 is the spike and track 1 the speed, and within the speed track defaultValues[0] is
  // movement and [1] rotation. The tests index the tracks by these positions, so the order here
  // has to match what the getters read.
  auto asset = std::make_unique<HarvesterUpgradeData>();
  asset->id = std::move(id);
  asset->upgradeType.resize(2);
  asset->upgradeType[0].defaultValues = {1.5f};
  asset->upgradeType[0].upgradeIndex = 2;
  asset->upgradeType[1].defaultValues = {8.0f, 120.0f};
  asset->upgradeType[1].upgradeIndex = 3;
  return asset;
}

// Gives each test its own world with two separate bar images hung on a References component. The
// bars must be on it before a test calls GetUpgradeData, because that call takes whichever bars
// the component holds at that moment.
class UpgradeData : public testing::Test {
 protected:
  UpgradeData() {
    refs = &world.create("References").add<References>();
    spikeBar = &world.create("SpikeBar").add<Image>();
    speedBar = &world.create("SpeedBar").add<Image>();
    refs->spikeFillBar = spikeBar;
    refs->speedFillBar = speedBar;
  }

  // Takes a snapshot of the store keyed by name, so a test can check both which keys exist and
  // which do not. Each key is copied into the pair before its entry is moved, since a pair
  // initialises its first member first.
  std::map<std::string, PrefStore::Entry> stored() {
    std::map<std::string, PrefStore::Entry> out;
    for (PrefStore::Entry& e : world.prefs().entries()) out.emplace(e.key, std::move(e));
    return out;
  }

  // Declared ahead of the pointers and built before the constructor body runs, which needs it to
  // create the objects. The pointers below own nothing and point into this world, so they are good
  // only while it lives.
  World world{shop_config()};
  References* refs;
  Image* spikeBar;
  Image* speedBar;
};

TEST_F(UpgradeData, AnEmptyStoreGivesTheAuthoredValuesAsTheyAreAtTheCall) {
  auto asset = make_upgrades("Red");
  EXPECT_FLOAT_EQ(asset->GetMovementSpeed(), 8.0f);
  EXPECT_FLOAT_EQ(asset->GetRotationSpeed(), 120.0f);
  EXPECT_FLOAT_EQ(asset->GetSpikeSize(), 1.5f);
  EXPECT_EQ(asset->GetSpeedUpgradeIndex(), 3);
  EXPECT_EQ(asset->GetSpikeUpgradeIndex(), 2);
  // With no fill stored, the fill comes from the purchase count at a tenth per purchase: 3 bought
  // gives 0.3, and 2 bought gives 0.2.
  EXPECT_FLOAT_EQ(asset->GetSpeedFillBarSize(), 0.3f);
  EXPECT_FLOAT_EQ(asset->GetSpikeFillBarSize(), 0.2f);

  // Changing the asset after it has been read shows that the getters keep no copy: a count of 0
  // now gives an empty bar, and the new 95 comes back as the rotation speed.
  asset->upgradeType[0].upgradeIndex = 0;
  asset->upgradeType[1].defaultValues[1] = 95.0f;
  EXPECT_FLOAT_EQ(asset->GetSpikeFillBarSize(), 0.0f);
  EXPECT_FLOAT_EQ(asset->GetRotationSpeed(), 95.0f);
  EXPECT_TRUE(stored().empty()) << "reading stores nothing";
}

TEST_F(UpgradeData, AStoredMeasureNoHarvesterCanUseGivesWayToTheAuthoredOne) {
  const float inf = std::numeric_limits<float>::infinity();
  // Each pass overwrites the same three keys and reads them through a new asset, so an earlier
  // pass cannot affect the result. The values cover both infinities, zero, negatives and a finite
  // number that is far too large.
  for (const float bad : {inf, -inf, -1e30f, 0.0f, -2.0f, 1e6f}) {
    SCOPED_TRACE(bad);
    auto upgrades = make_upgrades("Bad");
    world.prefs().set_float("BadmovementSpeed", bad);
    world.prefs().set_float("BadrotationSpeed", bad);
    world.prefs().set_float("BadspikeSize", bad);
    log::Capture capture;
    EXPECT_FLOAT_EQ(upgrades->GetMovementSpeed(), 8.0f);
    EXPECT_FLOAT_EQ(upgrades->GetRotationSpeed(), 120.0f);
    EXPECT_FLOAT_EQ(upgrades->GetSpikeSize(), 1.5f);
    EXPECT_TRUE(capture.contains("the stored BadmovementSpeed")) << "the warning names the key";
  }
  // A different id means different keys, so the last bad values, still stored under "Bad", play no
  // part in this check.
  auto upgrades = make_upgrades("Good");
  world.prefs().set_float("GoodmovementSpeed", 12.5f);
  EXPECT_FLOAT_EQ(upgrades->GetMovementSpeed(), 12.5f) << "an upgraded speed is progress, kept";
}

// Each bound on its own key: a value past it spoils only that key, and the warning names it.
TEST_F(UpgradeData, AStoredMeasureNoUpgradeCouldReachGivesWayToTheAuthoredOne) {
  // The upper limits fit the highest authored start plus ten purchases. Movement is 20 + 10 × 0.5
  // = 25, so 25.5 is refused; rotation is 200 + 10 × 1 = 210, so 211 is refused; spike size is 5 +
  // 10 × 0.01 = 5.1, so 5.2 is refused. The tiny values are positive, so a check for "above zero"
  // alone would let them through.
  const struct {
    const char* suffix;
    float value;
    float authored;
  } cases[] = {
      {"movementSpeed", 1e-30f, 8.0f},    {"movementSpeed", std::numeric_limits<float>::denorm_min(), 8.0f},
      {"movementSpeed", 0.5f, 8.0f},      {"movementSpeed", 99.9f, 8.0f},
      {"movementSpeed", 25.5f, 8.0f},     {"rotationSpeed", 1e-30f, 120.0f},
      {"rotationSpeed", 0.5f, 120.0f},    {"rotationSpeed", 211.0f, 120.0f},
      {"spikeSize", 1e-30f, 1.5f},        {"spikeSize", std::numeric_limits<float>::denorm_min(), 1.5f},
      {"spikeSize", 0.05f, 1.5f},         {"spikeSize", 5.2f, 1.5f},
      {"spikeSize", 2147483648.0f, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.suffix) + " " + std::to_string(c.value));
    auto upgrades = make_upgrades("Odd");
    world.prefs().set_float(std::string("Odd") + c.suffix, c.value);
    log::Capture capture;
    // Wrapping the literal in std::string compares the text; two bare char pointers would compare
    // addresses. Just one getter runs per case, which is why exactly one warning is expected
    // below.
    const float read = c.suffix == std::string("movementSpeed")   ? upgrades->GetMovementSpeed()
                       : c.suffix == std::string("rotationSpeed") ? upgrades->GetRotationSpeed()
                                                                  : upgrades->GetSpikeSize();
    EXPECT_FLOAT_EQ(read, c.authored);
    // This has to stop the test on a mismatch, because the next check's failure message reads the
    // first captured line.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains(std::string("the stored Odd") + c.suffix)) << capture.lines()[0].text;
    // Puts a usable value back, so that in the next case the key under test is the only spoiled
    // one.
    world.prefs().set_float(std::string("Odd") + c.suffix, c.authored);
  }
  // The other ends of the ranges are progress, and kept.
  auto upgrades = make_upgrades("Fast");
  world.prefs().set_float("FastmovementSpeed", 25.0f);
  world.prefs().set_float("FastrotationSpeed", 1.0f);
  world.prefs().set_float("FastspikeSize", 5.1f);
  log::Capture capture;
  EXPECT_FLOAT_EQ(upgrades->GetMovementSpeed(), 25.0f);
  EXPECT_FLOAT_EQ(upgrades->GetRotationSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(upgrades->GetSpikeSize(), 5.1f);
  EXPECT_TRUE(capture.lines().empty());
}

// The stored numbers all differ from each other and from the authored ones, so a getter reading a
// neighbour's key would show up. The fills also disagree with the counts: a count of 7 would give
// 0.7, but the stored 0.75 is what must come back.
TEST_F(UpgradeData, EachGetterReadsItsOwnKey) {
  PrefStore& prefs = world.prefs();
  prefs.set_float("RedmovementSpeed", 11.0f);
  prefs.set_float("RedrotationSpeed", 22.0f);
  prefs.set_float("RedspikeSize", 3.5f);
  prefs.set_int("RedspeedIndex", 7);
  prefs.set_int("RedspikeIndex", 8);
  prefs.set_float("RedspeedFillBar", 0.75f);
  prefs.set_float("RedspikeFillBar", 0.25f);
  auto asset = make_upgrades("Red");
  EXPECT_FLOAT_EQ(asset->GetMovementSpeed(), 11.0f);
  EXPECT_FLOAT_EQ(asset->GetRotationSpeed(), 22.0f);
  EXPECT_FLOAT_EQ(asset->GetSpikeSize(), 3.5f);
  EXPECT_EQ(asset->GetSpeedUpgradeIndex(), 7);
  EXPECT_EQ(asset->GetSpikeUpgradeIndex(), 8);
  EXPECT_FLOAT_EQ(asset->GetSpeedFillBarSize(), 0.75f);
  EXPECT_FLOAT_EQ(asset->GetSpikeFillBarSize(), 0.25f);
}

// One expected entry in the store. The value is a float for both kinds; an Int entry is cast back
// before comparing, which is exact for counts this small.
struct StoredValue {
  std::string key;
  Kind kind;
  float value;
};

// One purchase and everything it should leave behind. The list must name the full set of keys
// written, since its size is compared with the store's, and both bars' fills are given so that the
// bar of the other track is checked for staying still.
struct PurchaseCase {
  const char* name;
  const char* id;
  void (HarvesterUpgradeData::*buy)();
  std::vector<StoredValue> after;
  float spikeShown;
  float speedShown;
};

// GoogleTest finds this through the type's namespace and uses it to print the parameter; without
// it, a failure would show the struct as raw bytes.
void PrintTo(const PurchaseCase& c, std::ostream* os) {
  *os << c.name;
}

class OnePurchase : public UpgradeData, public testing::WithParamInterface<PurchaseCase> {};

// One purchase on a fresh store writes exactly its own track's keys, of the kinds other parts read.
TEST_P(OnePurchase, StoresOneStepOnItsOwnTrackOnly) {
  const PurchaseCase& c = GetParam();
  auto asset = make_upgrades(c.id);
  // Binding comes before the purchase so that the bars start from the authored fills, 0.2 and 0.3,
  // which the expected fills after the purchase build on.
  asset->GetUpgradeData();
  ASSERT_TRUE(stored().empty()) << "binding stores nothing";
  ASSERT_FLOAT_EQ(spikeBar->fill_amount(), 0.2f);
  ASSERT_FLOAT_EQ(speedBar->fill_amount(), 0.3f);

  ((*asset).*c.buy)();

  const auto entries = stored();
  // Equal sizes, together with finding each expected key below, rule out any extra key, such as
  // one belonging to the other track.
  EXPECT_EQ(entries.size(), c.after.size());
  for (const StoredValue& want : c.after) {
    auto it = entries.find(want.key);
    ASSERT_NE(it, entries.end()) << want.key;
    // The kind is settled before the value is taken out, because std::get throws when asked for a
    // type the entry does not hold.
    ASSERT_EQ(it->second.kind, want.kind) << want.key;
    if (want.kind == Kind::Int)
      EXPECT_EQ(std::get<std::int32_t>(it->second.value), static_cast<int>(want.value)) << want.key;
    else
      EXPECT_FLOAT_EQ(std::get<float>(it->second.value), want.value) << want.key;
  }
  EXPECT_FLOAT_EQ(spikeBar->fill_amount(), c.spikeShown);
  EXPECT_FLOAT_EQ(speedBar->fill_amount(), c.speedShown);
}

// The numbers are one step on from make_upgrades. Speed goes 8 + 0.5 = 8.5, 120 + 1 = 121, count 3
// + 1 = 4 and fill 0.3 + 0.1 = 0.4; spike goes 1.5 + 0.01 = 1.51, count 2 + 1 = 3 and fill 0.2 +
// 0.1 = 0.3. Keys are the id followed directly by the suffix.
const PurchaseCase kPurchases[] = {
    {"Speed",
     "Red",
     &HarvesterUpgradeData::SetSpeed,
     {{"RedmovementSpeed", Kind::Float, 8.5f},
      {"RedrotationSpeed", Kind::Float, 121.0f},
      {"RedspeedIndex", Kind::Int, 4},
      {"RedspeedFillBar", Kind::Float, 0.4f}},
     0.2f,
     0.4f},
    {"Spike",
     "Red",
     &HarvesterUpgradeData::SetSpikeSize,
     {{"RedspikeSize", Kind::Float, 1.51f},
      {"RedspikeIndex", Kind::Int, 3},
      {"RedspikeFillBar", Kind::Float, 0.3f}},
     0.3f,
     0.3f},
    {"SpeedWithAnEmptyId",
     "",
     &HarvesterUpgradeData::SetSpeed,
     {{"movementSpeed", Kind::Float, 8.5f},
      {"rotationSpeed", Kind::Float, 121.0f},
      {"speedIndex", Kind::Int, 4},
      {"speedFillBar", Kind::Float, 0.4f}},
     0.2f,
     0.4f},
    {"SpikeWithAnEmptyId",
     "",
     &HarvesterUpgradeData::SetSpikeSize,
     {{"spikeSize", Kind::Float, 1.51f}, {"spikeIndex", Kind::Int, 3}, {"spikeFillBar", Kind::Float, 0.3f}},
     0.3f,
     0.3f},
};

// The case name becomes part of the test's name, so each must be unique and made of letters,
// digits or underscores, with no spaces.
INSTANTIATE_TEST_SUITE_P(UpgradeData, OnePurchase, testing::ValuesIn(kPurchases),
                         [](const testing::TestParamInfo<PurchaseCase>& param) { return param.param.name; });

TEST_F(UpgradeData, PurchasesBuildOnTheStoredValuesPastAFullBar) {
  auto asset = make_upgrades("Red");
  asset->GetUpgradeData();
  // The shop stops at ten; this asset does not.
  for (int i = 0; i < 11; ++i) {
    asset->SetSpeed();
    asset->SetSpikeSize();
  }
  // Eleven small float additions gather rounding error, so these sums are compared within a
  // tolerance; the counts are integers and must match exactly, 3 + 11 = 14 and 2 + 11 = 13.
  EXPECT_NEAR(asset->GetMovementSpeed(), 8.0f + 11 * 0.5f, 1e-4f);
  EXPECT_NEAR(asset->GetRotationSpeed(), 120.0f + 11, 1e-4f);
  EXPECT_NEAR(asset->GetSpikeSize(), 1.5f + 11 * 0.01f, 1e-4f);
  EXPECT_EQ(asset->GetSpeedUpgradeIndex(), 14);
  EXPECT_EQ(asset->GetSpikeUpgradeIndex(), 13);
  EXPECT_NEAR(asset->GetSpeedFillBarSize(), 1.4f, 1e-4f) << "the stored fill is not clamped";
  EXPECT_NEAR(asset->GetSpikeFillBarSize(), 1.3f, 1e-4f);
  // The stored fill reaches 0.3 + 11 × 0.1 = 1.4, but the image shows no more than a full bar.
  EXPECT_FLOAT_EQ(speedBar->fill_amount(), 1.0f);
  EXPECT_FLOAT_EQ(spikeBar->fill_amount(), 1.0f);
}

TEST_F(UpgradeData, TheShownBarMovesFromItsOwnFillNotFromTheStoredOne) {
  auto asset = make_upgrades("Red");
  asset->GetUpgradeData();
  // Moves the bars away from the stored progress so the two sources can be told apart. The shown
  // speed goes 0.6 + 0.1 = 0.7, while the stored fill goes from the authored 0.3 to 0.4.
  speedBar->set_fill_amount(0.6f);
  spikeBar->set_fill_amount(0.0f);
  asset->SetSpeed();
  asset->SetSpikeSize();
  EXPECT_FLOAT_EQ(speedBar->fill_amount(), 0.7f);
  EXPECT_FLOAT_EQ(spikeBar->fill_amount(), 0.1f);
  EXPECT_FLOAT_EQ(asset->GetSpeedFillBarSize(), 0.4f);
  EXPECT_FLOAT_EQ(asset->GetSpikeFillBarSize(), 0.3f);
}

TEST_F(UpgradeData, GetUpgradeDataBindsTheBarsShowsTheFillsAndMirrorsTheStore) {
  PrefStore& prefs = world.prefs();
  prefs.set_float("RedmovementSpeed", 10.0f);
  prefs.set_float("RedrotationSpeed", 130.0f);
  prefs.set_float("RedspikeSize", 1.75f);
  prefs.set_int("RedspeedIndex", 5);
  prefs.set_int("RedspikeIndex", 6);
  prefs.set_float("RedspikeFillBar", 0.6f);
  // No "RedspeedFillBar": the bar falls back to the authored count, read before the count is mirrored.
  auto asset = make_upgrades("Red");
  asset->GetUpgradeData();

  EXPECT_EQ(asset->upgradeType[0].spikeBar.get(), spikeBar);
  EXPECT_EQ(asset->upgradeType[1].speedBar.get(), speedBar);
  // The stored count is 5, yet the bar shows 0.3 from the authored 3. Mirroring the count before
  // working out the fill would give 0.5 here.
  EXPECT_FLOAT_EQ(speedBar->fill_amount(), 0.3f);
  EXPECT_FLOAT_EQ(spikeBar->fill_amount(), 0.6f);
  EXPECT_EQ(asset->upgradeType[1].defaultValues, (std::vector<float>{10.0f, 130.0f}));
  EXPECT_EQ(asset->upgradeType[0].defaultValues, (std::vector<float>{1.75f}));
  EXPECT_EQ(asset->upgradeType[0].upgradeIndex, 6);
  EXPECT_EQ(asset->upgradeType[1].upgradeIndex, 5);
  // Six is the number of keys set at the top of the test, so the missing speed fill was not
  // written by falling back.
  EXPECT_EQ(stored().size(), 6u) << "mirroring changes only the asset";

  // The next harvester enabled binds whatever bars the scene holds then.
  Image& newBar = world.create("OtherSpeedBar").add<Image>();
  // Swapping the bar on the component and calling again must rebind the track. No speed fill is
  // stored even now, so the new bar shows the count mirrored by the first call: 5 tenths, or 0.5.
  refs->speedFillBar = &newBar;
  asset->GetUpgradeData();
  EXPECT_EQ(asset->upgradeType[1].speedBar.get(), &newBar);
  EXPECT_FLOAT_EQ(newBar.fill_amount(), 0.5f) << "now from the mirrored count";
}

TEST_F(UpgradeData, AssetsShareProgressExactlyWhenTheyShareAnId) {
  auto red = make_upgrades("Red");
  auto redAgain = make_upgrades("Red");
  auto blue = make_upgrades("Blue");
  // An authored speed unlike Red's stored one, so reading 8.5 below can only come from the shared
  // key.
  redAgain->upgradeType[1].defaultValues[0] = 50.0f;
  red->GetUpgradeData();
  red->SetSpeed();
  red->SetSpikeSize();

  EXPECT_FLOAT_EQ(redAgain->GetMovementSpeed(), 8.5f) << "the stored value wins over its own default";
  EXPECT_EQ(redAgain->GetSpikeUpgradeIndex(), 3);
  EXPECT_FLOAT_EQ(blue->GetMovementSpeed(), 8.0f);
  EXPECT_FLOAT_EQ(blue->GetSpikeSize(), 1.5f);
  EXPECT_EQ(blue->GetSpeedUpgradeIndex(), 3);

  blue->GetUpgradeData();
  blue->SetSpeed();
  // Each id has gone from 3 to 4 on its own key; with a shared count, both would read 5.
  EXPECT_EQ(red->GetSpeedUpgradeIndex(), 4) << "Blue's purchase leaves Red's count alone";
  EXPECT_EQ(blue->GetSpeedUpgradeIndex(), 4);
}

TEST(UpgradeDataFile, AuthoredTracksLoadAndNewRecordsKeepTheirPrices) {
  World world(shop_config());
  auto* asset = world.resources().load<HarvesterUpgradeData>("ScriptableData/Upgrades");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->id, "Red");
  // Checked fatally because the references below index into the vector. The fields are then read
  // directly, with no getter or GetUpgradeData call, so they show what the file holds and the bar
  // is still unbound.
  ASSERT_EQ(asset->upgradeType.size(), 2u);
  const UpgradeType& spike = asset->upgradeType[0];
  const UpgradeType& speed = asset->upgradeType[1];
  EXPECT_EQ(spike.name, "Spike");
  EXPECT_EQ(spike.defaultValues, (std::vector<float>{1.2f}));
  EXPECT_EQ(spike.upgradeIndex, 2);
  EXPECT_EQ(spike.priceArray, (std::vector<float>{200, 250, 300}));
  EXPECT_FALSE(spike.spikeBar);
  EXPECT_EQ(speed.defaultValues, (std::vector<float>{6, 90}));
  EXPECT_EQ(speed.priceArray, (std::vector<float>{100}));
}

// An authored start the game cannot play is refused with the file and the value, before anything runs.
TEST(UpgradeDataFile, AStartNoHarvesterCanPlayIsRefused) {
  // The first three rows load, and they include both ends of each range: 0.1 and 5, 1 and 20, 1
  // and 200. The problem texts are fragments searched for within the message, so a row can check
  // as much of the wording as it needs.
  const struct {
    const char* spike;
    const char* speed;
    const char* problem;  // null for a file that loads
  } cases[] = {
      {"[1.0]", "[6, 8]", nullptr},
      {"[0.1]", "[1, 1]", nullptr},
      {"[5]", "[20, 200]", nullptr},
      {"[2147483648]", "[6, 8]",
       "the spike track's defaultValues[0] (spike size) must be from 0.1 to 5, not"},
      {"[1e-30]", "[6, 8]", "(spike size) must be from 0.1 to 5, not 1e-30"},
      {"[1.0]", "[9223372036854775808, 8]",
       "the speed track's defaultValues[0] (movement speed) must be from 1"},
      {"[1.0]", "[99.9, 8]", "(movement speed) must be from 1 to 20, not 99.9"},
      {"[1.0]", "[6, 1e-45]", "the speed track's defaultValues[1] (rotation speed) must be from 1 to 200"},
      {"[1.0]", "[6, 9.3e18]", "(rotation speed) must be from 1 to 200"},
  };
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fieldhop-upgrades-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spike) + " " + c.speed);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the world below reads the file. Each case replaces the previous one's text.
    std::ofstream(folder / "Upgrades.json", std::ios::trunc)
        << R"({"data": {"type": "HarvesterUpgradeData", "fields": {"id": "X", "upgradeType": [)"
        << R"({"defaultValues": )" << c.spike << R"(}, {"defaultValues": )" << c.speed << "}]}}}";
    World world(WorldConfig::with_assets(folder));
    try {
      world.resources().load<HarvesterUpgradeData>("Upgrades");
      // Reached only when the load did not throw, so it fails for a row that names a problem; the
      // catch block does the reverse for rows expected to load.
      EXPECT_EQ(c.problem, nullptr) << "loaded";
    } catch (const AssetError& e) {
      ASSERT_NE(c.problem, nullptr) << e.what();
      EXPECT_NE(e.file().find("Upgrades.json"), std::string::npos) << e.file();
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(UpgradeDataFile, BarsAreBoundInPlayNotAuthored) {
  World world(shop_config());
  try {
    world.resources().load("Broken/UpgradeBar");
    // Runs only if the load succeeds. FAIL returns from the test and does not throw, so the
    // handler below sees just the loader's own error.
    FAIL() << "an asset file named a scene object";
  } catch (const AssetError& e) {
    // The place is a path into the JSON, with 0 being the first track, so the error leads straight
    // to the offending field.
    EXPECT_EQ(e.place(), "/data/fields/upgradeType/0/spikeBar");
    EXPECT_NE(e.problem().find("no field named 'spikeBar'"), std::string::npos) << e.problem();
  }
}

}  // namespace
}  // namespace fh::game::test
