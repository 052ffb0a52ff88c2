// Two launches of the real binary on one data dir, as a player comes back to the game: the profile and
// the analytics log carry the second attempt on from the first.

#include <gtest/gtest.h>

#include <fstream>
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
