// The autoplay bot end to end: the real binary plays levels through the joystick and the buttons, and
// leaves the profile and the analytics log a player's run would.

#include <gmock/gmock.h>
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

TEST(Autoplay, PlaysThreeLevelsFromAnEmptyProfile) {
  TempDir dir;
  const auto run =
      run_fieldhop({"--headless", "--autoplay", "--levels", "3", "--seed", "5", "--data-dir", dir.arg()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("levels completed: 3"));
  EXPECT_THAT(run.out, HasSubstr("game time per level:"));

  const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
  EXPECT_EQ(store->get_int("levelIndex", -1), 3);
  EXPECT_GE(store->get_int("coins", -1), 40 + 60 + 80) << "at least the three targets sold";

  // Every level's start, sales and completion, in order, and the ads flow between them.
  const auto names = design_events(dir.path() / "analytics.jsonl");
  std::vector<std::string> flow;
  for (const std::string& name : names)
    if (name.starts_with("Level:") && !name.ends_with(":Fill") && (flow.empty() || flow.back() != name))
      flow.push_back(name);
  const std::vector<std::string> expected = {
      "Level:1:Started",   "Level:1:Sell",    "Level:1:Completed", "Level:2:Started",   "Level:2:Sell",
      "Level:2:Completed", "Level:3:Started", "Level:3:Sell",      "Level:3:Completed", "Level:4:Started"};
  EXPECT_EQ(flow, expected);
  EXPECT_THAT(names, testing::Contains("AdMob:Initialized"));
  EXPECT_THAT(names, testing::Contains("iAd:Show"));
}

TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
  TempDir first, second;
  const auto a =
      run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "9", "--data-dir", first.arg()});
  const auto b =
      run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "9", "--data-dir", second.arg()});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(design_events(first.path() / "analytics.jsonl"),
            design_events(second.path() / "analytics.jsonl"));
}

// A field whose target is out of reach: the bot sells every plant, then finds nothing more to do.
TEST(Autoplay, ALevelThatMakesNoProgressStopsWithAClearError) {
  TempDir dir;
  const auto assets = dir.path() / "assets";
  std::filesystem::copy(FIELDHOP_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  const auto scene_file = assets / "Scenes" / "Game.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(scene_file));
  for (auto& child : scene["template"]["children"]) {
    if (!child.contains("components")) continue;
    for (auto& component : child["components"])
      if (component["type"] == "LevelManager") component["fields"]["farmCount"] = {100000, 100000, 100000};
  }
  std::ofstream(scene_file) << scene.dump(1);

  const auto run = run_fieldhop({"--headless", "--autoplay", "--levels", "1", "--seed", "3", "--assets",
                                 assets.string(), "--data-dir", dir.arg("data")});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("autoplay: level 1 made no progress for 120 s of game time"));
  EXPECT_THAT(run.out, HasSubstr("levels completed: 0"));
}

}  // namespace
}  // namespace fh
