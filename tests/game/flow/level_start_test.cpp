// Level start on the real game scene: the attempt count, the template for the profile's level index,
// the level and harvester it builds, the events it reports.

#include <gtest/gtest.h>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "platform/log.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::journal;
using test::store_with;

// The template is the remainder of the index by the number of templates: 12 of 5 gives 2, and with
// a single template each index gives 0.
TEST(LevelStart, TemplateIndexWrapsWhileTheLevelNumberKeepsRising) {
  struct Case {
    int levelIndex, totalLevels, templateIndex;
  };
  for (const Case c : {Case{0, 5, 0}, Case{4, 5, 4}, Case{5, 5, 0}, Case{12, 5, 2}, Case{7, 1, 0}})
    EXPECT_EQ(TemplateIndex(c.levelIndex, c.totalLevels), c.templateIndex)
        << c.levelIndex << " of " << c.totalLevels;
}

// The start reports the attempt it finds, or 1 if none is stored, and stores one more for the next
// start. A stored 4 is reported as 4 and becomes 5. Each level has its own key, so index 12 reads
// the attempt of level 13, while its template is 12 % 3 = 0.
TEST(LevelStart, AttemptIsReportedThenRaisedInTheStore) {
  struct Case {
    int levelIndex;
    // Empty means the key is left out of the store altogether, which is a different case from a
    // stored number.
    std::optional<int> storedAttempt;
    int reported, stored;
    const char* level;  // the level template's root object
  };
  const Case cases[] = {
      {0, std::nullopt, 1, 2, "Level 0"},
      {0, 4, 4, 5, "Level 0"},
      {4, std::nullopt, 1, 2, "Level 1"},  // three templates: the fifth level is template 1
      {12, 2, 2, 3, "Level 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.levelIndex));
    // The profile counts levels from zero, but the attempt keys and the events count them from
    // one.
    const int n = c.levelIndex + 1;
    std::vector<std::pair<std::string, PrefStore::Value>> stored = {{"levelIndex", c.levelIndex}};
    if (c.storedAttempt) stored.push_back({AttemptKey(n), *c.storedAttempt});
    auto world = test::game_world(store_with(stored));
    // The first frame runs the level start, so nothing below can be checked before it.
    world->step(test::kFrame);

    EXPECT_EQ(world->prefs().get_int(AttemptKey(n), -1), c.stored);
    // The profile holds the raised number as well, so after a start it names the next attempt and
    // not the one in play.
    EXPECT_EQ(UserPrefs::Instance().AttemptNum(), c.stored);
    const auto starts = journal(*world, "publisher", "level_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(args_of(starts[0])["level"], n);
    EXPECT_EQ(args_of(starts[0])["attempt"], c.reported);

    LevelManager& levels = *LevelManager::Instance();
    ASSERT_TRUE(levels.currentLevel);
    EXPECT_EQ(levels.currentLevel->object().name(), c.level);
    EXPECT_EQ(levels.collectionCount, 0.0f);
  }
}

TEST(LevelStart, ReportsGameStartThenLevelStartThenTheDesignEvent) {
  auto world = test::game_world();
  world->step(test::kFrame);
  // Only the publisher's lines and the level design events are kept, so other journal entries may
  // come between them without failing the test. The order of these three is what counts.
  std::vector<std::string> order;
  for (const std::string& line : test::journal_summary(*world))
    if (line.starts_with("publisher:") || line.starts_with("game_analytics:design:Level"))
      order.push_back(line);
  const std::vector<std::string> expected = {"publisher:game_start", "publisher:level_start",
                                             "game_analytics:design:Level:1:Started"};
  EXPECT_EQ(order, expected);
}

TEST(LevelStart, BuildsTheLevelAndTheEquippedHarvesterAndPointsTheCameraAtIt) {
  auto world = test::game_world(store_with({{"equippedHarvester", 1}}));
  world->step(test::kFrame);
  LevelManager& levels = *LevelManager::Instance();
  ASSERT_TRUE(levels.currentLevel);
  EXPECT_TRUE(levels.currentLevel->object().active_in_hierarchy());
  ASSERT_TRUE(levels.currentLevel->truck);
  EXPECT_EQ(levels.currentLevel->truck->name(), "Reaper");
  HarvesterManager* harvester = HarvesterManager::Instance();
  ASSERT_NE(harvester, nullptr);
  // The manager sits on the truck object the level points to, so both names lead to one harvester.
  EXPECT_EQ(&harvester->object(), levels.currentLevel->truck.get());
  EXPECT_FLOAT_EQ(harvester->transform().position().y, 5.12f);

  GameplayCamera& camera = *GameplayCamera::Instance();
  EXPECT_EQ(camera.targetHarvester.get(), &harvester->transform());
  EXPECT_TRUE(camera.follow);
  // The camera takes its place during a frame. The expected position is worked out after that
  // frame, so a harvester that moved in it is still matched.
  world->step(test::kFrame);
  const Vec3 expected = harvester->transform().position() + camera.offset;
  EXPECT_EQ(camera.transform().position(), expected);
}

// The first start and two reloads make three starts, reported as attempts 1, 2 and 3, which leaves
// 4 in the store. A reload counts as a game start too, hence three of those.
TEST(LevelStart, EveryReloadStartsTheLevelAgainAndCountsAnotherAttempt) {
  auto world = test::game_world();
  world->step(test::kFrame);
  GameManager::Instance()->Restart();
  // Two frames let the reload finish and the new scene start its level.
  test::step_frames(*world, 2);
  GameManager::Instance()->Restart();
  test::step_frames(*world, 2);
  EXPECT_EQ(journal(*world, "publisher", "game_start").size(), 3u);
  const auto starts = journal(*world, "publisher", "level_start");
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(args_of(starts[2])["attempt"], 3);
  EXPECT_EQ(world->prefs().get_int(AttemptKey(1), -1), 4);
  ASSERT_TRUE(LevelManager::Instance()->currentLevel);
  EXPECT_EQ(world->find("Level 0"), &LevelManager::Instance()->currentLevel->object())
      << "exactly one level stands after the reloads";
}

// Here the level is started again without reloading the scene, so startLevel has to remove the old
// level and harvester itself.
TEST(LevelStart, RunningItAgainReplacesTheLevelAndTheHarvester) {
  auto world = test::game_world();
  world->step(test::kFrame);
  LevelManager& levels = *LevelManager::Instance();
  // A Ref turns false once its object is destroyed, so the old objects can still be asked about
  // after they are gone.
  const Ref<Object> oldLevel = &levels.currentLevel->object();
  const Ref<Object> oldHarvester = &HarvesterManager::Instance()->object();
  levels.startLevel();
  // The old objects are checked after a frame, when their removal is done.
  world->step(test::kFrame);
  EXPECT_FALSE(oldLevel);
  EXPECT_FALSE(oldHarvester);
  ASSERT_TRUE(levels.currentLevel);
  ASSERT_NE(HarvesterManager::Instance(), nullptr);
}

// A damaged store must not stop the game: each bad value gets a warning and a playable fallback.
TEST(LevelStart, DamagedProfileValuesFallBackToThePlayableStart) {
  struct Case {
    const char* key;
    int value;
    const char* warning;
  };
  // Each case damages one key and leaves the others out. The harvester index is tried past the end
  // and below zero, the level index below zero.
  for (const Case c :
       {Case{"equippedHarvester", 7, "harvester 7"}, Case{"equippedHarvester", -1, "harvester -1"},
        Case{"levelIndex", -3, "level index -3"}}) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    // The capture has to begin before the world is made, so that a warning from loading the
    // profile is caught as well as one from the first frame.
    log::Capture capture;
    auto world = test::game_world(store_with({{c.key, c.value}}));
    world->step(test::kFrame);
    ASSERT_NE(HarvesterManager::Instance(), nullptr);
    EXPECT_EQ(HarvesterManager::Instance()->object().name(), "Harvester");
    EXPECT_EQ(LevelManager::Instance()->currentLevel->object().name(), "Level 0");
    // The warning has to name the bad value, so a general message would not be enough.
    EXPECT_TRUE(capture.contains(c.warning));
  }
}

}  // namespace
}  // namespace fh::game
