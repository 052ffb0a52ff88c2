// The end-of-run summary of an autoplay run, from a game set up as `fieldhop --autoplay` sets it up: the
// journal goes to a file, memory keeps only its counts, and the summary's numbers are the file's.

#include "app/autoplay_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/data_dir.h"
#include "app/game_scene.h"
#include "fieldhop_process.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace fh {
namespace {

using test::TempDir;
using testing::HasSubstr;

std::vector<nlohmann::json> journal_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(AutoplaySummary, ALongRunKeepsNoRecordsAndCountsWhatTheFileHolds) {
  constexpr int kLevels = 3;
  TempDir dir;
  WorldConfig config = WorldConfig::with_assets(FIELDHOP_ASSETS_DIR);
  config.prefs = PrefStore::open(app::prefs_file(dir.path()));
  config.data_dir = dir.path();
  config.seed = 6;
  World world(std::move(config));
  world.set_scene_builder(app::build_game_scene);
  AdNetworkSettings ads;
  ads.show_failure_rate = 0.5;  // some shows fail, so both ad counts are put to the test
  ads.seed = 6;
  world.service<Ads>().configure(ads);

  std::atomic<bool> done{false};
  std::ostringstream progress;
  app::Autoplay bot(world, kLevels, done, progress, false);
  // Far more frames than three levels take; the bot raises `done` when it has played them.
  for (int frame = 0; frame < 60 * 60 * 10 && !done.load(); ++frame) world.step(1.0 / 60);
  ASSERT_TRUE(done.load()) << progress.str();
  ASSERT_EQ(bot.report().levels_completed, kLevels) << bot.report().failure;

  const AnalyticsLog& log = world.service<AnalyticsLog>();
  EXPECT_TRUE(log.records().empty()) << "the game does not ask for records: the file holds them";
  const std::vector<nlohmann::json> lines = journal_lines(dir.path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), log.lines()) << "the file has every line";
  const auto in_file = [&](const char* event, const char* action) {
    return std::count_if(lines.begin(), lines.end(), [&](const nlohmann::json& line) {
      return line["event"] == event && (!action || line["args"]["action"] == action);
    });
  };
  EXPECT_EQ(log.count("publisher", "level_complete"), std::uint64_t{kLevels});
  EXPECT_EQ(in_file("level_complete", nullptr), kLevels);
  const auto shown = in_file("ad", "show"), failed = in_file("ad", "failed_show");
  EXPECT_GT(shown + failed, 0) << "an ad after every level";

  std::ostringstream summary;
  app::print_summary(world, bot.report(), summary);
  EXPECT_THAT(summary.str(), HasSubstr("levels completed: 3\n"));
  EXPECT_THAT(summary.str(), HasSubstr("ads shown: " + std::to_string(shown) +
                                       ", failed: " + std::to_string(failed) + "\n"));
  EXPECT_THAT(summary.str(), HasSubstr("analytics events: " + std::to_string(lines.size()) + "\n"));
}

}  // namespace
}  // namespace fh
