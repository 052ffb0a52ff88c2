// Level completion: the check against the target, the sequence it runs, and the win canvas after 2 s.

#include <gtest/gtest.h>

#include <limits>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "platform/physics.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::journal;

// A started first level on an empty store, with `sold` items sold.
std::unique_ptr<World> level_with_sold(float sold) {
  // Sets the count on the manager directly, so the caller decides when the check runs by calling
  // LevelCompleted itself.
  auto world = test::started_game();
  LevelManager::Instance()->collectionCount = sold;
  return world;
}

TEST(LevelCompleted, CompletesWhenTheSoldCountReachesTheTarget) {
  struct Case {
    float sold;
    bool completes;
  };
  for (const Case c : {Case{30, false}, Case{39.5f, false}, Case{40, true}, Case{45, true}}) {
    SCOPED_TRACE("sold " + std::to_string(c.sold));
    // Each case gets a world of its own, because a completion raises the level index and would
    // carry over into the next case.
    auto world = level_with_sold(c.sold);
    GameManager::Instance()->LevelCompleted(40);
    EXPECT_EQ(UserPrefs::Instance().LevelIndex(), c.completes ? 1 : 0);
    EXPECT_EQ(journal(*world, "publisher", "level_complete").size(), c.completes ? 1u : 0u);
    // 130 frames at 60 a second are about 2.17 s, past the canvas's delay, so an inactive canvas
    // here means no completion rather than one still pending.
    test::step_frames(*world, 130);
    EXPECT_EQ(UIManager::Instance()->winCanvas->active_self(), c.completes);
  }
}

// Level start has already stored 2 as the next attempt. The completion must report the attempt
// just played, 2 - 1 = 1, and write that 1 back under the same key.
TEST(LevelCompleted, FirstCompletionOfLevelOneOnAnEmptyStore) {
  auto world = level_with_sold(40);
  ASSERT_EQ(world->prefs().get_int(AttemptKey(1), -1), 2) << "level start stored the next attempt";
  GameManager::Instance()->LevelCompleted(40);

  const auto completes = journal(*world, "publisher", "level_complete");
  ASSERT_EQ(completes.size(), 1u);
  EXPECT_EQ(args_of(completes[0])["level"], 1);
  EXPECT_EQ(args_of(completes[0])["attempt"], 1);
  EXPECT_EQ(world->prefs().get_int(AttemptKey(1), -1), 1) << "the key holds the attempt that completed it";
  const auto summary = test::journal_summary(*world);
  // The order counts: the publisher event goes out first and the design event is the very last
  // line of the journal.
  EXPECT_EQ(summary.back(), "game_analytics:design:Level:1:Completed");
  EXPECT_EQ(summary[summary.size() - 2], "publisher:level_complete");
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 1) << "the profile already names the next level";

  const Level& level = *LevelManager::Instance()->currentLevel;
  EXPECT_TRUE(level.DECK->get<BoxCollider>()->enabled());
}

// The values are read from the store itself, not through UserPrefs, and no frame is stepped after
// the call, so the completion has to write them before it returns.
TEST(LevelCompleted, ACompletionIsACheckpointInTheStoreAtOnce) {
  auto world = level_with_sold(40);
  // Coins() gives a reference, so this assignment changes the profile's own value.
  UserPrefs::Instance().Coins() = 40;
  GameManager::Instance()->LevelCompleted(40);
  // Without waiting for a pause or quit: a game killed now keeps the level it finished.
  EXPECT_EQ(world->prefs().get_int("levelIndex", -1), 1);
  EXPECT_EQ(world->prefs().get_int("coins", -1), 40);
  EXPECT_EQ(world->prefs().get_int(AttemptKey(1), -1), 1);
}

// The level number is the index plus one, which would overflow an int here, as would raising the
// attempt. Both stay at the maximum instead, so the attempt is still kept under AttemptKey(kMost),
// the key filled in below.
TEST(LevelCompleted, AProfileAtTheLimitPlaysOnThere) {
  constexpr int kMost = std::numeric_limits<int>::max();
  auto world = test::started_game(
      test::store_with({{"levelIndex", kMost}, {"coins", kMost}, {AttemptKey(kMost), kMost}}));
  ASSERT_EQ(UserPrefs::Instance().LevelIndex(), kMost);
  EXPECT_EQ(UserPrefs::Instance().AttemptNum(), kMost) << "the attempt count stops at the top";
  const auto starts = journal(*world, "publisher", "level_start");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(args_of(starts.back())["level"], kMost) << "the level number stops at the top, not below zero";
  // Far above the target of 40, so the completion runs and tries to raise an index that has no
  // room left.
  LevelManager::Instance()->collectionCount = 1e9f;
  GameManager::Instance()->LevelCompleted(40);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), kMost);
  EXPECT_EQ(world->prefs().get_int("levelIndex", -1), kMost);
  EXPECT_EQ(world->prefs().get_int("coins", -1), kMost) << "never wrapped negative";
  test::step_frames(*world, 130);
  EXPECT_TRUE(UIManager::Instance()->winCanvas->active_self());
}

TEST(LevelCompleted, WinCanvasComesTwoSecondsLater) {
  auto world = level_with_sold(40);
  GameManager::Instance()->LevelCompleted(40);
  Object& win = *UIManager::Instance()->winCanvas;
  // 118 frames stay just short of the delay and two more make 120, exactly 2 s, so the canvas must
  // be up by that frame.
  test::step_frames(*world, 118);  // 1.967 s
  EXPECT_FALSE(win.active_self());
  test::step_frames(*world, 2);
  EXPECT_TRUE(win.active_self());
}

// A second sale on a level already completed (before the next one starts) must not complete it again:
// that would skip a level in the profile and report a second completion.
TEST(LevelCompleted, ASecondSaleOnACompletedLevelChangesNothing) {
  auto world = level_with_sold(40);
  GameManager::Instance()->LevelCompleted(40);
  // 45 is above the target, so the count alone would pass the check a second time. Only the memory
  // of the first completion holds it back.
  LevelManager::Instance()->collectionCount = 45;
  GameManager::Instance()->LevelCompleted(40);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 1);
  EXPECT_EQ(journal(*world, "publisher", "level_complete").size(), 1u);
  EXPECT_EQ(world->prefs().get_int(AttemptKey(1), -1), 1);

  // The next level's start makes completion possible again.
  LevelManager::Instance()->startLevel();
  // One frame lets the new start run before the count is set again.
  world->step(test::kFrame);
  LevelManager::Instance()->collectionCount = 60;
  GameManager::Instance()->LevelCompleted(60);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 2);
}

// The completion raises the index from 0 to 1, so the reloaded scene picks template 1 and reports
// level 2. The equipped harvester, 1, is the Reaper.
TEST(LevelCompleted, RestartAfterCompletionLoadsTheNextLevelAndKeepsTheProfile) {
  auto world = level_with_sold(40);
  // Taken before the reload and read after it: the profile outlives the scene, while the level
  // manager is fetched anew each time.
  UserPrefs& prefs = UserPrefs::Instance();
  prefs.Coins() = 40;
  prefs.HarvesterEquipped = 1;
  GameManager::Instance()->LevelCompleted(40);
  GameManager::Instance()->Restart();
  test::step_frames(*world, 2);
  EXPECT_EQ(prefs.Coins(), 40);
  EXPECT_EQ(LevelManager::Instance()->currentLevel->object().name(), "Level 1");
  EXPECT_EQ(LevelManager::Instance()->currentLevel->truck->name(), "Reaper");
  const auto starts = journal(*world, "publisher", "level_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(args_of(starts[1])["level"], 2);
}

// Reads the manager's flag from its own destroyed hook, which runs after the manager's (parents go last).
class QuitWatcher : public Behaviour {
 public:
  // Both pointers must be set before the object is destroyed, since the hook follows them without
  // a check.
  GameManager* watched = nullptr;
  bool* seen = nullptr;

 protected:
  void on_destroyed() override { *seen = watched->applicationIsQuitting; }
};

TEST(GameManager, AsksForSixtyFramesASecondAndMarksItsOwnEnd) {
  World world;
  // The watcher sits on the parent and the manager on its child, so the manager's hook has already
  // set the flag when the watcher reads it.
  Object& parent = world.create("Parent");
  auto& watcher = parent.add<QuitWatcher>();
  GameManager& game = world.create("Game", &parent.transform()).add<GameManager>();
  EXPECT_EQ(world.clock().target_frame_rate(), 60);
  EXPECT_FALSE(game.applicationIsQuitting);
  bool seen = false;
  watcher.watched = &game;
  watcher.seen = &seen;
  world.destroy(parent);
  // The result is checked only after a frame, when the destroyed hooks have run.
  world.step(test::kFrame);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace fh::game
