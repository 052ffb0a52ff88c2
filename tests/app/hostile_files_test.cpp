// Hostile asset sets and recordings handed to the real binary: an asset that leaves out a reference the
// game goes through, a level count the set cannot hold, a link out of the assets folder, a FIFO or a
// device where a file belongs, a recording nested past any tree of ours. Each is refused with the file and
// the place in the game's own words, exit 1, before the game starts; none crashes and none hangs (a run
// that would is stopped at a generous limit, and fails).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "tests/json.h"

namespace fh {
namespace {

using test::run_fieldhop_within;
using test::TempDir;
using testing::HasSubstr;
using testing::Not;

// Every run here is refused before its first frame; one still going after this is hanging.
constexpr std::chrono::seconds kHangs{60};
// No refusal needs more than a few lines.
constexpr std::size_t kMostMessage = 2000;

// The path is not checked here: a file that cannot be opened leaves the stream without text, and
// the parse is what notices.
Json read_json(const std::filesystem::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// game is started on it.
void write_json(const std::filesystem::path& file, const Json& json) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << json.dump();
}

// The shipped harvester's component of `type`.
Json& harvester_component(Json& harvester, const std::string& type) {
  // Iterates by reference and returns a reference into `harvester`, so what a caller erases or
  // sets changes the document that is written back. With two components of one type, the first is
  // taken.
  for (Json& component : harvester["template"]["components"])
    if (component["type"] == type) return component;
  // Thrown while the test body applies its edit, so a renamed component in the shipped template
  // fails the test instead of leaving the set unedited.
  throw std::logic_error("the shipped harvester has no " + type);
}

// Edits the shipped harvester template in the set at `assets`.
std::function<void(const std::filesystem::path&)> harvester_edit(std::function<void(Json&)> edit) {
  // `edit` is captured by value because the returned function outlives this call: it is stored in
  // the case table and run later, inside the test.
  return [edit](const std::filesystem::path& assets) {
    const auto file = assets / "Harvesters" / "Harvester.json";
    Json harvester = read_json(file);
    edit(harvester);
    write_json(file, harvester);
  };
}

// The old file has to go first: a symlink cannot be created at a path that already exists.
void replace_with_link(const std::filesystem::path& file, const std::filesystem::path& target) {
  std::filesystem::remove(file);
  std::filesystem::create_symlink(target, file);
}

// Opening a FIFO to read blocks until something opens it to write, and nothing here does, so a
// game that simply opened it would run into kHangs.
void replace_with_fifo(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  // An assertion that fails here leaves this helper but not the test that called it. The mode lets
  // the owner read, so permissions are not what gets the file refused.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
}

// `file` is the file the message must blame, which need not be the one `edit` touches: a bad
// Sounds/coin.wav is reported against Sounds/Coin.json, the asset that names it.
struct AssetCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> edit;
  std::string file;   // the refused file, below the set's folder
  std::string where;  // what the message says of the place and the problem
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const AssetCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileAssetSet : public testing::TestWithParam<AssetCase> {};

TEST_P(HostileAssetSet, IsRefusedWithTheFileAndThePlaceBeforeTheGameStarts) {
  const AssetCase& c = GetParam();
  TempDir dir;
  const auto assets = dir.path() / "assets";
  // The edits are made to a private copy, so the shipped assets stay as they are and the cases
  // cannot affect one another.
  std::filesystem::copy(FIELDHOP_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  c.edit(assets);

  // The frame count bounds a run that wrongly accepts the set: it ends after 30 frames and fails
  // on what it printed, without waiting for the time limit.
  const auto run = run_fieldhop_within(
      kHangs, {"--headless", "--frames", "30", "--assets", assets.string(), "--data-dir", dir.arg("data")});
  EXPECT_FALSE(run.stopped_at_limit) << "the run hung";
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // File and place are matched as one run of text, so the right problem reported against the wrong
  // file fails too. `where` may stop early, as the 'AAAA case does, because this is a substring
  // match.
  EXPECT_THAT(run.err, HasSubstr("fieldhop: broken asset: " + (assets / c.file).string() + ": " + c.where));
  EXPECT_LT(run.err.size(), kMostMessage);
  // Nothing of what lies outside the set was read into the message, and the game never began.
  EXPECT_THAT(run.err, Not(HasSubstr("root:")));
  EXPECT_THAT(run.out, Not(HasSubstr("state hash")));
}

// The numbers in `where` are zero-based positions in the shipped files: HarvesterManager is
// component 1, HarvesterController 2 and SetTruckMeshSize 4. Reordering the components of the
// shipped template means changing them here. The names become test names, so they must be unique
// and hold letters and digits alone.
const AssetCase kAssetCases[] = {
    {"HarvesterWithoutItsSpikeTransform", harvester_edit([](Json& h) {
       harvester_component(h, "SetTruckMeshSize")["fields"].erase("spikeTransform");
     }),
     "Harvesters/Harvester.json",
     "/template/components/4/fields: expected the field 'spikeTransform': SetTruckMeshSize uses it"},
    {"HarvesterWithoutItsUpgradeData", harvester_edit([](Json& h) {
       harvester_component(h, "SetTruckMeshSize")["fields"].erase("harvesterUpgradeData");
     }),
     "Harvesters/Harvester.json",
     "/template/components/4/fields: expected the field 'harvesterUpgradeData': SetTruckMeshSize uses it"},
    {"HarvesterWithoutItsSpikeObject", harvester_edit([](Json& h) {
       harvester_component(h, "HarvesterController")["fields"].erase("spikeObject");
     }),
     "Harvesters/Harvester.json",
     "/template/components/2/fields: expected the field 'spikeObject': HarvesterController uses it"},
    {"SpikeSizeWithoutItsFields",
     harvester_edit([](Json& h) { harvester_component(h, "SetTruckMeshSize").erase("fields"); }),
     "Harvesters/Harvester.json",
     "/template/components/4: expected \"fields\" with 'spikeTransform', 'harvesterUpgradeData'"},
    {"SpikeTransformOfNull", harvester_edit([](Json& h) {
       // The key stays and its value is null, so the place goes one step deeper than for an erased
       // field: /fields/spikeTransform instead of /fields.
       harvester_component(h, "SetTruckMeshSize")["fields"]["spikeTransform"] = nullptr;
     }),
     "Harvesters/Harvester.json",
     "/template/components/4/fields/spikeTransform: expected a path: the game uses this reference"},
    {"CollectionCenterOnAnObjectWithoutTheStack", harvester_edit([](Json& h) {
       // The path leads to an object that exists, so the refusal has to come from looking at what
       // that object carries.
       harvester_component(h, "HarvesterManager")["fields"]["CollectionCenter"] = "Spike";
     }),
     "Harvesters/Harvester.json",
     "/template/components/1/fields/CollectionCenter: the object at the path 'Spike' has no CollectionStack"},
    {"UpgradeDataOfAnotherKind", harvester_edit([](Json& h) {
       harvester_component(h, "HarvesterManager")["fields"]["harvesterUpgradeData"] =
           "ScriptableData/GameData";
     }),
     "Harvesters/Harvester.json",
     "/template/components/1/fields/harvesterUpgradeData: 'ScriptableData/GameData' holds no "
     "HarvesterUpgradeData"},
    {"MoreLevelsThanTheSetHolds",
     [](const std::filesystem::path& assets) {
       // 2147483647 is the largest 32-bit int, so the number itself can be read. The refusal comes
       // from the first level without a template, 3, and must come before the time limit.
       write_json(assets / "ScriptableData" / "GameData.json",
                  Json::parse(R"({"data": {"type": "GameData", "fields": {"totalLevels": 2147483647}}})"));
     },
     "ScriptableData/GameData.json",
     "/data/fields: totalLevels is 2147483647, but there is no level template Levels/3"},
    {"HarvesterPathLongerThanAnyFileName",
     [](const std::filesystem::path& assets) {
       const auto file = assets / "ScriptableData" / "ShopData.json";
       Json shop = read_json(file);
       // 1 << 20 is 1,048,576 characters. The message should quote just the start of them, which
       // the kMostMessage check enforces.
       shop["data"]["fields"]["harvestersData"][0]["objectPath"] = std::string(1 << 20, 'A');
       write_json(file, shop);
     },
     "ScriptableData/ShopData.json", "/data/fields: harvester 0 ('Harvester')'s objectPath 'AAAA"},
    {"SoundLinkedOutOfTheSet",
     [](const std::filesystem::path& assets) {
       // The target is an ordinary file that exists and normally begins with "root:", the text the
       // test looks for to tell whether any of it was quoted.
       replace_with_link(assets / "Sounds" / "coin.wav", "/etc/passwd");
     },
     "Sounds/Coin.json",
     "/data/fields/file: the WAV file 'Sounds/coin.wav' leads outside the assets folder through a link"},
    {"SoundThroughAFolderLinkedToTheRoot",
     [](const std::filesystem::path& assets) {
       // The path written into the clip has neither a leading slash nor "..", so it looks as if it
       // stays inside the set. Only following the link Root shows that it does not.
       std::filesystem::create_directory_symlink("/", assets / "Root");
       const auto file = assets / "Sounds" / "Coin.json";
       Json clip = read_json(file);
       clip["data"]["fields"]["file"] = "Root/etc/passwd";
       write_json(file, clip);
     },
     "Sounds/Coin.json",
     "/data/fields/file: the WAV file 'Root/etc/passwd' leads outside the assets folder through a link"},
    {"LevelLinkedOutOfTheSet",
     [](const std::filesystem::path& assets) {
       // The copy lies beside the assets folder, still inside the temporary one. It is a valid
       // level, so where it lies is the sole ground for refusing it.
       const auto outside = assets.parent_path() / "Level.json";
       std::filesystem::copy_file(assets / "Levels" / "2.json", outside);
       replace_with_link(assets / "Levels" / "2.json", outside);
     },
     "Levels/2.json", "/: a link that leads outside the assets folder"},
    {"FieldMissingForALevel",
     [](const std::filesystem::path& assets) { std::filesystem::remove(assets / "Fields" / "Farm1.json"); },
     "Levels/1.json", "/template/children/1/template: no asset file for the resource path 'Fields/Farm1'"},
    {"FieldMissingForAnAdvance",
     [](const std::filesystem::path& assets) { std::filesystem::remove(assets / "Fields" / "Farm2.json"); },
     "Scenes/Game.json",
     "/template/children/0/components/1/fields/farms/2: no asset file for the resource path 'Fields/Farm2'"},
    {"SceneThatIsAHarvester",
     [](const std::filesystem::path& assets) {
       // Without overwrite_existing the copy would throw, since Game.json is already there. The
       // result is a well-formed template of the wrong kind.
       std::filesystem::copy_file(assets / "Harvesters" / "Harvester.json", assets / "Scenes" / "Game.json",
                                  std::filesystem::copy_options::overwrite_existing);
     },
     "Scenes/Game.json", "/template: expected the game scene, with the References the game reads through"},
    {"HarvesterThatIsTheGameScene",
     [](const std::filesystem::path& assets) {
       // The blame falls on the shop data, because that is where the harvester's path is named.
       std::filesystem::copy_file(assets / "Scenes" / "Game.json", assets / "Harvesters" / "Harvester.json",
                                  std::filesystem::copy_options::overwrite_existing);
     },
     "ScriptableData/ShopData.json",
     "/data/fields: harvester 0 ('Harvester')'s objectPath 'Harvesters/Harvester' is no harvester template: "
     "its "
     "root object carries no HarvesterManager"},
    {"SoundThatIsAFifo",
     [](const std::filesystem::path& assets) { replace_with_fifo(assets / "Sounds" / "coin.wav"); },
     "Sounds/Coin.json", "/data/fields/file: the WAV file 'Sounds/coin.wav' is not a plain file"},
};

INSTANTIATE_TEST_SUITE_P(Assets, HostileAssetSet, testing::ValuesIn(kAssetCases),
                         [](const testing::TestParamInfo<AssetCase>& param) { return param.param.name; });

struct RecordingCase {
  const char* name;
  // Makes the file to replay in `dir` and says where it is.
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
  std::string refusal;  // after "fieldhop: replay: <file>"
};

void PrintTo(const RecordingCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileRecording : public testing::TestWithParam<RecordingCase> {};

TEST_P(HostileRecording, IsRefusedInAFewWordsWithoutHangingOrCrashing) {
  const RecordingCase& c = GetParam();
  TempDir dir;
  const std::filesystem::path file = c.make(dir.path());

  const auto run = run_fieldhop_within(kHangs, {"--replay", file.string()});
  EXPECT_FALSE(run.stopped_at_limit) << "the run hung";
  // The output is cut here because a refusal that quoted its input could be a megabyte long.
  EXPECT_EQ(run.exit_code, 1) << run.err.substr(0, kMostMessage);
  EXPECT_THAT(run.err, HasSubstr("fieldhop: replay: " + file.string() + c.refusal));
  EXPECT_LT(run.err.size(), kMostMessage);
  // This is the wording of the standard library's own exception on reading a folder as a file; the
  // refusal must be the game's.
  EXPECT_THAT(run.err, Not(HasSubstr("basic_filebuf")));
}

// A header as --record writes it, with `profile` for its rows.
std::string header_with_profile(const std::string& profile) {
  return R"({"format": "fieldhop-replay", "version": 1, "assets": "0000000000000000", "seed": 1, )"
         R"("ads": {"fill_rate": 1, "load_latency": 0.5, "show_failure_rate": 0}, "social_cover": 0, )"
         R"("hide_fps": false, "package_id": "com.fieldhop.game", "privacy_policy": "https://a.example/", )"
         R"("hash_every": 0, "profile": )" +
         profile + "}";
}

std::filesystem::path recording_with_profile(const std::filesystem::path& dir, const std::string& profile) {
  const auto file = dir / "run.fhr";
  std::ofstream(file, std::ios::binary)
      << header_with_profile(profile) << "\n16666\nend 1 0000000000000000\n";
  return file;
}

const RecordingCase kRecordingCases[] = {
    {"AFolder", [](const std::filesystem::path& dir) { return dir; }, " is a folder, not a recording"},
    {"AnEndlessDevice", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); },
     " is not a plain file (a FIFO or a device)"},
    {"AFifo",
     [](const std::filesystem::path& dir) {
       // The result is not asserted, as a lambda that returns a value cannot use ASSERT_EQ. If no
       // FIFO were made, the file would be absent and the expected refusal would not match.
       const auto file = dir / "run.fhr";
       mkfifo(file.c_str(), 0600);
       return file;
     },
     " is not a plain file (a FIFO or a device)"},
    {"AHeaderNestedFarTooDeep",
     [](const std::filesystem::path& dir) {
       // The brackets balance, so depth is all that is wrong: 100,001 arrays inside the header
       // object against a limit of 64. A parser that recursed once per level could run out of
       // stack here.
       const int depth = 100000;
       return recording_with_profile(dir, "[" + std::string(depth, '[') + std::string(depth, ']') + "]");
     },
     ": line 1: the header is nested deeper than 64 objects and arrays"},
    {"AProfileRowTooLongToQuote",
     [](const std::filesystem::path& dir) {
       // The row is short in structure but holds 1,048,576 digits. The expected text covers its
       // first four, and the size check shows that the rest was cut.
       return recording_with_profile(dir, R"([["coins", "int", ")" + std::string(1 << 20, '9') + R"("]])");
     },
     ": line 1: the \"profile\" row [\"coins\",\"int\",\"9999"},
};

INSTANTIATE_TEST_SUITE_P(Recordings, HostileRecording, testing::ValuesIn(kRecordingCases),
                         [](const testing::TestParamInfo<RecordingCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fh
