// Two launches of the real binary on one data dir, as a player comes back to the game: the profile and
// the analytics log carry the second attempt on from the first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "platform/prefs.h"

namespace fh {
namespace {

using test::run_fieldhop;
using test::TempDir;

// Lines are parsed in file order, so callers can rely on position. A malformed or blank line makes
// json::parse throw and fails the test; a file that cannot be opened gives an empty vector, which
// the callers' checks then report.
std::vector<nlohmann::json> journal_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ReturningPlayer, EachLaunchCountsAnotherAttemptInTheProfileAndTheLog) {
  TempDir dir;
  for (int run = 1; run <= 2; ++run) {
    const auto finished =
        run_fieldhop({"--headless", "--frames", "60", "--data-dir", dir.arg(), "--seed", "7"});
    ASSERT_EQ(finished.exit_code, 0) << finished.err;
    const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
    // The store holds the number of the next attempt, one ahead of the one just played: 2 after
    // the first launch, 3 after the second, while the log below reports 1 and 2. The fallback -1
    // marks a missing key.
    EXPECT_EQ(store->get_int("Level:1:Attempt:", -1), run + 1) << "after launch " << run;
  }

  std::vector<int> attempts;
  std::vector<std::string> sessions;
  for (const auto& line : journal_lines(dir.path() / "analytics.jsonl")) {
    // Neighbouring lines with the same session collapse into one entry. A session that came back
    // after another would be added again, so a size of 2 also shows that the two launches' lines
    // are not interleaved.
    if (sessions.empty() || sessions.back() != line["session"]) sessions.push_back(line["session"]);
    if (line["service"] == "publisher" && line["event"] == "level_start") {
      EXPECT_EQ(line["args"]["level"], 1);
      attempts.push_back(line["args"]["attempt"]);
    }
  }
  EXPECT_EQ(attempts, (std::vector<int>{1, 2}));
  EXPECT_EQ(sessions.size(), 2u) << "the second launch appends its own session";
}

// What stands in the store's place or beside it never stops a launch, and never costs the player's level:
// a level stored in another kind is read where it is exact, and kept in a copy where it is not; a
// journal or a link the store cannot use goes aside, named on stderr.
TEST(ReturningPlayer, AStoreFoundOddKeepsTheLevelOrACopyAndTheGameStarts) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::function<void(const fs::path& data)> make;
    int level_after;               // stored levelIndex after the run
    std::vector<std::string> err;  // each somewhere on stderr
    bool copy_kept;                // a prefs.sqlite3.damaged-… beside the store
  };
  const auto level_as = [](auto value) {
    return [value](const fs::path& data) {
      PrefStore::open(data / "prefs.sqlite3")->set_float("levelIndex", value);
    };
  };
  const std::vector<Case> cases = {
      {"the level as a whole float", level_as(3.0f), 3, {}, false},
      {"the level as a fraction", level_as(3.5f), 0, {"\"levelIndex\"", "copied it to"}, true},
      {"a folder as the store's journal",
       [](const fs::path& data) {
         PrefStore::open(data / "prefs.sqlite3")->set_int("levelIndex", 2);
         fs::create_directory(data / "prefs.sqlite3-journal");
       },
       2,
       {"prefs.sqlite3-journal beside it"},
       false},
      {"a link to nothing as the store",
       [](const fs::path& data) {
         fs::create_symlink(data / "elsewhere" / "prefs.sqlite3", data / "prefs.sqlite3");
       },
       0,
       {"it is a symbolic link to"},
       true},
      {"a link to itself as the store",
       [](const fs::path& data) { fs::create_symlink("prefs.sqlite3", data / "prefs.sqlite3"); },
       0,
       {"it is a symbolic link to"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.make(dir.path());
    const auto finished = run_fieldhop({"--headless", "--frames", "30", "--data-dir", dir.arg()});
    ASSERT_EQ(finished.exit_code, 0) << finished.err;
    for (const std::string& words : c.err)
      EXPECT_NE(finished.err.find(words), std::string::npos) << finished.err;
    const auto store = PrefStore::open_read_only(dir.path() / "prefs.sqlite3");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get_int("levelIndex", -1), c.level_after);
    EXPECT_EQ(store->get_int(std::string("Level:") + std::to_string(c.level_after + 1) + ":Attempt:", -1), 2);
    bool copy = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      copy = copy || (name.starts_with("prefs.sqlite3.damaged-") && !name.ends_with("-journal"));
    }
    EXPECT_EQ(copy, c.copy_kept);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "prefs.sqlite3-journal")));
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere")) << "nothing is made where a link points";
  }
  // The copy holds the level the game could not read.
  TempDir dir;
  level_as(3.5f)(dir.path());
  ASSERT_EQ(run_fieldhop({"--headless", "--frames", "30", "--data-dir", dir.arg()}).exit_code, 0);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (!entry.path().filename().string().starts_with("prefs.sqlite3.damaged-")) continue;
    EXPECT_EQ(PrefStore::open_read_only(entry.path())->get_float("levelIndex", -1.0f), 3.5f);
  }
}

TEST(ReturningPlayer, FirstLaunchStartsEveryServiceAndSavesTheProfileOnTheWayOut) {
  TempDir dir;
  const auto finished = run_fieldhop({"--headless", "--frames", "60", "--data-dir", dir.arg()});
  ASSERT_EQ(finished.exit_code, 0) << finished.err;
  std::vector<std::string> seen;
  for (const auto& line : journal_lines(dir.path() / "analytics.jsonl"))
    seen.push_back(line["service"].get<std::string>() + ":" + line["event"].get<std::string>());
  // Only presence is checked, not order or number.
  for (const char* expected :
       {"game_analytics:initialize", "social:init", "social:activate_app", "publisher:game_start",
        "publisher:level_start", "game_analytics:design", "attribution:start"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;

  // Several expected values are 0, so the fallback is -1: a key that was never saved cannot pass
  // for a stored zero.
  const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
  EXPECT_EQ(store->get_int("levelIndex", -1), 0);
  EXPECT_EQ(store->get_int("coins", -1), 0);
  EXPECT_EQ(store->get_int("SOUND", -1), 1);
  EXPECT_EQ(store->get_int("vibration", -1), 1);
  EXPECT_EQ(store->get_int("equippedHarvester", -1), 0);
}

}  // namespace
}  // namespace fh
