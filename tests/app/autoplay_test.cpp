// The autoplay bot end to end: the real binary plays levels through the joystick and the buttons, and
// leaves the profile and the analytics log a player's run would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "journal_facts.h"
#include "platform/prefs.h"

namespace fh {
namespace {

using test::journal_facts;
using test::run_fieldhop;
using test::TempDir;
using testing::HasSubstr;

std::vector<std::string> design_events(const std::filesystem::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "design") names.push_back(j["args"]["name"]);
  }
  return names;
}

// The level number of every level start the publisher heard, in order.
std::vector<int> level_starts(const std::filesystem::path& file) {
  std::vector<int> levels;
  for (const nlohmann::json& j : journal_facts(file))
    if (j["event"] == "level_start") levels.push_back(j["args"]["level"]);
  return levels;
}

TEST(Autoplay, PlaysThreeLevelsFromAnEmptyProfile) {
  TempDir dir;
  const auto run =
      run_fieldhop({"--headless", "--autoplay", "--levels", "3", "--seed", "5", "--data-dir", dir.arg()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("levels completed: 3"));
  EXPECT_THAT(run.out, HasSubstr("game time per level:"));

  const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
  EXPECT_EQ(store->get_int("levelIndex", -1), 3);
  EXPECT_EQ(level_starts(dir.path() / "analytics.jsonl"), (std::vector<int>{1, 2, 3, 4}))
      << "each level starts once, the next one after the last completion";

  // Every level's start, each sale of a full bin of 20 and the completion, in order: 40, 60 and 80 to
  // sell. Repeats are kept: two sales are two facts.
  const auto names = design_events(dir.path() / "analytics.jsonl");
  std::vector<std::string> flow;
  for (const std::string& name : names)
    if (name.starts_with("Level:") && !name.ends_with(":Fill")) flow.push_back(name);
  const std::vector<std::string> expected = {
      "Level:1:Started",   "Level:1:Sell",    "Level:1:Sell",      "Level:1:Completed",
      "Level:2:Started",   "Level:2:Sell",    "Level:2:Sell",      "Level:2:Sell",
      "Level:2:Completed", "Level:3:Started", "Level:3:Sell",      "Level:3:Sell",
      "Level:3:Sell",      "Level:3:Sell",    "Level:3:Completed", "Level:4:Started"};
  EXPECT_EQ(flow, expected);
  EXPECT_THAT(names, testing::Contains("AdMob:Initialized"));
  EXPECT_THAT(names, testing::Contains("iAd:Show"));
}

TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
  TempDir first, second;
  const std::vector<std::string> args = {"--headless", "--autoplay", "--levels",  "3",
                                         "--seed",     "9",          "--data-dir"};
  auto with_dir = [&](const TempDir& dir) {
    std::vector<std::string> all = args;
    all.push_back(dir.arg());
    return all;
  };
  const auto a = run_fieldhop(with_dir(first));
  const auto b = run_fieldhop(with_dir(second));
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  const auto journal_a = journal_facts(first.path() / "analytics.jsonl");
  const auto journal_b = journal_facts(second.path() / "analytics.jsonl");
  ASSERT_EQ(journal_a.size(), journal_b.size());
  for (std::size_t i = 0; i < journal_a.size(); ++i)
    EXPECT_EQ(journal_a[i], journal_b[i]) << "line " << i + 1;
}

TEST(Autoplay, TenLevelsFromAnEmptyProfileBuyUpgradesAndAHarvester) {
  TempDir dir;
  const auto run =
      run_fieldhop({"--headless", "--autoplay", "--levels", "10", "--seed", "4", "--data-dir", dir.arg()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("levels completed: 10"));
  EXPECT_THAT(run.out, HasSubstr("harvesters bought: Reaper"));

  const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
  EXPECT_EQ(store->get_int("ReaperPurchased: ", -1), 1) << "the ownership key ends with a space";
  EXPECT_EQ(store->get_int("equippedHarvester", -1), 1);
  EXPECT_GE(store->get_int("HarvesterspeedIndex", 0) + store->get_int("HarvesterspikeIndex", 0), 1);
  EXPECT_GE(store->get_int("ReaperspeedIndex", 0) + store->get_int("ReaperspikeIndex", 0), 1)
      << "the bought harvester is upgraded too";
  EXPECT_EQ(level_starts(dir.path() / "analytics.jsonl"),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // The shop visits as the journal has them: entry, click, claim; the harvester bought before its own
  // upgrades.
  std::vector<std::string> shopping;
  for (const std::string& name : design_events(dir.path() / "analytics.jsonl"))
    if (name.starts_with("UpgradeMenu:") || name.starts_with("ShopMenu:")) shopping.push_back(name);
  ASSERT_GE(shopping.size(), 6u);
  EXPECT_EQ(shopping[0], "UpgradeMenu:Entered");
  EXPECT_THAT(shopping[1], testing::MatchesRegex("UpgradeMenu:Sp(eed|ike)UpgradeClick"));
  EXPECT_THAT(shopping[2], testing::MatchesRegex("UpgradeMenu:Sp(eed|ike)UpgradeClaim(ed)?"));
  const auto bought = std::find(shopping.begin(), shopping.end(), "ShopMenu:Harvester 1:Claimed");
  ASSERT_NE(bought, shopping.end());
  EXPECT_EQ(*(bought - 1), "ShopMenu:Harvester 1:Click");
  EXPECT_EQ(*(bought - 2), "ShopMenu:Entered");
  EXPECT_NE(std::find(bought, shopping.end(), "UpgradeMenu:Entered"), shopping.end());
}

// A copy of the shipped assets in `dir` whose scene's LevelManager has `field` set to `value`.
std::filesystem::path assets_with_level_manager(const TempDir& dir, const char* field,
                                                const nlohmann::json& value) {
  const auto assets = dir.path() / "assets";
  std::filesystem::copy(FIELDHOP_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  const auto scene_file = assets / "Scenes" / "Game.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(scene_file));
  for (auto& child : scene["template"]["children"]) {
    if (!child.contains("components")) continue;
    for (auto& component : child["components"])
      if (component["type"] == "LevelManager") component["fields"][field] = value;
  }
  std::ofstream(scene_file) << scene.dump(1);
  return assets;
}

// A field whose target is out of reach: the bot sells every plant, then finds nothing more to do.
TEST(Autoplay, ALevelThatMakesNoProgressStopsWithAClearError) {
  TempDir dir;
  const auto assets = assets_with_level_manager(dir, "farmCount", {100000, 100000, 100000});

  const auto run = run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "3", "--assets",
                                 assets.string(), "--data-dir", dir.arg("data")});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("autoplay: level 1 made no progress for 120 s of game time"));
  EXPECT_THAT(run.out, HasSubstr("levels completed: 0"));
}

// A scene whose level tables are shorter than the level templates builds no level: there is nothing to
// play, and the bot says so rather than wait.
TEST(Autoplay, WithNoLevelToPlayItStopsWithAnError) {
  TempDir dir;
  const auto assets = assets_with_level_manager(dir, "farms", {"Fields/Farm0"});

  const auto run = run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "3", "--assets",
                                 assets.string(), "--data-dir", dir.arg("data")});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("has 1 farms and 3 farmCount entries: the level stays empty"));
  EXPECT_THAT(run.err, HasSubstr("made no progress for 120 s of game time"));
}

}  // namespace
}  // namespace fh
