// The asset loader against hostile files: the inputs its fuzz targets once brought it down with, kept in
// tests/fixtures/Fuzz/ (single files) and tests/fixtures/Fuzz/Sets/ (whole sets, played), and a few made
// by hand, each loaded through the fuzz target's own entry (fuzz/asset_bytes.h, fuzz/asset_set.h). Every
// one must load or be refused with an AssetError; a crash or a sanitizer report is the fault coming back.
// tools/fuzz adds to the folders what it finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/asset_bytes.h"
#include "fuzz/asset_set.h"

namespace fh::test {
namespace {

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <class Entry>
fuzz::AssetOutcome load(Entry& assets, const std::string& input) {
  return assets.load({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
}

// The entry must reach the real loader in every kind, or the fuzzer would spend its time on nothing:
// shipped files load, broken ones are refused naming the file the fuzzer wrote. In order, on one copy of
// the assets, so a refused upgrade file is seen to be put back for the next input.
struct EntryCase {
  const char* name;
  char kind;
  std::string shipped;  // a file under assets/ to load as it is, or empty to load `text`
  std::string text;
  const char* refusal;  // what the refusal says, or null when the input must load
};

TEST(AssetBytes, ReachesTheLoaderInEveryKind) {
  const EntryCase cases[] = {
      {"a shipped level", '0', "Levels/0.json", "", nullptr},
      {"a level naming a missing child", '0', "",
       R"({"template": {"name": "L", "components": [{"type": "LookAt", "fields": {"target": "Nowhere"}}]}})",
       "Levels/Fuzz.json: /template/components/0/fields/target: no object at the path 'Nowhere'"},
      {"a level with a field of the wrong type", '0', "",
       R"({"template": {"name": "L", "components": [{"type": "BoxCollider", "fields": {"size": 1}}]}})",
       "/template/components/0/fields/size: expected an array of 3 numbers"},
      {"a template nested too deep", '0', "", std::string(100, '['), "nested deeper than 64"},
      {"the shipped shop data", '1', "ScriptableData/ShopData.json", "", nullptr},
      {"game data the type check refuses", '1', "",
       R"({"data": {"type": "GameData", "fields": {"totalLevels": 0}}})",
       "ScriptableData/Fuzz.json: /data/fields: totalLevels is 0"},
      {"upgrade data with no tracks", '2', "",
       R"({"data": {"type": "HarvesterUpgradeData", "fields": {"id": "Harvester", "upgradeType": []}}})",
       "ScriptableData/Upgrades/Harvester.json: /data/fields: upgradeType needs two tracks"},
      {"the shipped upgrade data after a broken one", '2', "ScriptableData/Upgrades/Titan.json", "", nullptr},
      {"a shipped sound", '3', "Sounds/coin.wav", "", nullptr},
      {"a sound that is no WAV file", '3', "", "RIFF", "not a WAV file"},
  };
  fuzz::AssetBytes assets(FIELDHOP_ASSETS_DIR);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.shipped.empty() ? c.text : read_bytes(FIELDHOP_ASSETS_DIR "/" + c.shipped);
    ASSERT_FALSE(text.empty());
    const fuzz::AssetOutcome outcome = load(assets, c.kind + text);
    if (!c.refusal) {
      EXPECT_FALSE(outcome.refused) << outcome.message;
    } else {
      EXPECT_TRUE(outcome.refused);
      EXPECT_NE(outcome.message.find(c.refusal), std::string::npos) << outcome.message;
    }
  }
}

std::vector<std::filesystem::path> kept_inputs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Listed when the test runs, so an input tools/fuzz has just kept is replayed without a rebuild. One copy
// of the assets serves them all, as it does the fuzzer: the entry leaves it as shipped after each input.
TEST(KeptFuzzInputs, EachLoadsOrIsRefused) {
  const std::vector<std::filesystem::path> files = kept_inputs(FIELDHOP_FIXTURES_DIR "/Fuzz");
  ASSERT_FALSE(files.empty()) << "no inputs in " << FIELDHOP_FIXTURES_DIR "/Fuzz";
  fuzz::AssetBytes assets(FIELDHOP_ASSETS_DIR);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // On the way out, so that a crash names the input that caused it.
    std::cout << "loading " << file.filename().string() << std::endl;
    EXPECT_NO_THROW(load(assets, read_bytes(file)));
  }
}

// The set entry plays what the game would: the shipped set as it is starts and plays its frames, a set
// with a broken file is refused naming it, and an input naming no file of the set is passed over.
TEST(AssetSet, PlaysTheSetWithOneFileChanged) {
  const std::string harvester = read_bytes(FIELDHOP_ASSETS_DIR "/Harvesters/Harvester.json");
  const EntryCase cases[] = {
      {"the shipped harvester", 0, "", "Harvesters/Harvester.json\n" + harvester, nullptr},
      {"a harvester cut short", 0, "", "Harvesters/Harvester.json\n" + harvester.substr(0, 200),
       "Harvesters/Harvester.json: line "},
      {"a scene of no object", 0, "", "Scenes/Game.json\n{\"template\": 3}", "Scenes/Game.json: /template"},
      {"a file the set does not hold", 0, "", "Harvesters/Nobody.json\n{}", nullptr},
      {"no path", 0, "", harvester, nullptr},
  };
  fuzz::AssetSet set(FIELDHOP_ASSETS_DIR);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fuzz::AssetOutcome outcome = load(set, c.text);
    if (!c.refusal) {
      EXPECT_FALSE(outcome.refused) << outcome.message;
    } else {
      EXPECT_TRUE(outcome.refused);
      EXPECT_NE(outcome.message.find(c.refusal), std::string::npos) << outcome.message;
    }
  }
}

// As the single files: listed when the test runs, one copy of the set for them all.
TEST(KeptFuzzSets, EachPlaysOrIsRefused) {
  const std::vector<std::filesystem::path> files = kept_inputs(FIELDHOP_FIXTURES_DIR "/Fuzz/Sets");
  ASSERT_FALSE(files.empty()) << "no inputs in " << FIELDHOP_FIXTURES_DIR "/Fuzz/Sets";
  fuzz::AssetSet set(FIELDHOP_ASSETS_DIR);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::cout << "playing " << file.filename().string() << std::endl;
    EXPECT_NO_THROW(load(set, read_bytes(file)));
  }
}

}  // namespace
}  // namespace fh::test
