// A checkpoint (a purchase, a completed level) that finds the store's file damaged as it saves: the
// store starts afresh, and the change the player made happens once, its events are sent once, and the
// fresh store holds the values the game holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_controller.h"
#include "game/harvester/harvester_manager.h"
#include "platform/ui.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"
#include "tests/temp_folder.h"

namespace fh::game {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// What another program or a failing disk may leave where the store was: no SQLite header, no page.
void spoil(const fs::path& file) {
  std::string bytes(8192, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('g' + i * 31 % 251);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> events_since(World& world, std::size_t from) {
  const std::vector<std::string> all = test::design_events(world);
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

struct Case {
  const char* name;
  // Brings the player to the moment before the checkpoint.
  std::function<void(World&)> reach;
  // The press (or the last sale) that makes the checkpoint.
  std::function<void(World&)> act;
  std::vector<std::string> events;
  // The coins left of 300, and the levels advanced.
  int coins;
  int advanced;
  // Ints the store must hold afterwards, beside the profile's own.
  std::vector<std::pair<std::string, int>> stored;
  // What else shows the change once.
  std::function<void(World&)> also = [](World&) {};
};

TEST(Checkpoint, AStoreFoundDamagedAsItSavesGetsTheHeldValuesAndTheChangeHappensOnce) {
  const auto press = [](const char* action) {
    return [action](World& world) {
      Button* button = test::control(world, action);
      ASSERT_TRUE(button) << action;
      ASSERT_TRUE(test::press(world, *button));
    };
  };
  const Case cases[] = {
      {"a speed upgrade",
       [](World& world) { ASSERT_TRUE(test::enter_shop(world, test::upgrade_zone())); },
       press("UpgradeShop.OnClickSpeedUpgrade"),
       {"UpgradeMenu:SpeedUpgradeClick", "UpgradeMenu:SpeedUpgradeClaim"},
       200,
       0,
       {{"HarvesterspeedIndex", 1}},
       [](World& world) {
         EXPECT_FLOAT_EQ(References::Instance()->speedFillBar->fill_amount(), 0.1f) << "one step of the bar";
         EXPECT_FLOAT_EQ(world.prefs().get_float("HarvesterspeedFillBar", -1.0f), 0.1f);
         EXPECT_FLOAT_EQ(world.prefs().get_float("HarvestermovementSpeed", -1.0f),
                         HarvesterManager::Instance()->harvesterController->forwardSpeed);
       }},
      {"a second speed upgrade, the first bought before the damage",
       [](World& world) {
         ASSERT_TRUE(test::enter_shop(world, test::upgrade_zone()));
         UserPrefs::Instance().Coins() = 100;
         ASSERT_TRUE(test::press(world, *test::control(world, "UpgradeShop.OnClickSpeedUpgrade")));
       },
       press("UpgradeShop.OnClickSpeedUpgrade"),
       {"UpgradeMenu:SpeedUpgradeClick", "UpgradeMenu:SpeedUpgradeClaim"},
       200,
       0,
       {{"HarvesterspeedIndex", 2}},
       [](World& world) {
         EXPECT_FLOAT_EQ(References::Instance()->speedFillBar->fill_amount(), 0.2f);
         EXPECT_FLOAT_EQ(world.prefs().get_float("HarvesterspeedFillBar", -1.0f), 0.2f) << "as the bar shows";
         EXPECT_FLOAT_EQ(world.prefs().get_float("HarvestermovementSpeed", -1.0f),
                         HarvesterManager::Instance()->harvesterController->forwardSpeed)
             << "the speed the harvester drives at";
       }},
      {"a harvester",
       [](World& world) { ASSERT_TRUE(test::enter_shop(world, test::harvester_zone())); },
       press("HarvesterShop.OnClickBuy(1)"),
       {"ShopMenu:Harvester 1:Click", "ShopMenu:Harvester 1:Claimed"},
       0,
       0,
       {{"ReaperPurchased: ", 1}, {"equippedHarvester", 1}}},
      {"a completed level",
       [](World&) { LevelManager::Instance()->collectionCount = 40; },
       [](World&) { GameManager::Instance()->LevelCompleted(40); },
       {"Level:1:Completed"},
       300,
       1,
       {{AttemptKey(1), 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path file = folder.path() / "prefs.sqlite3";
    auto world = test::started_game(PrefStore::open(file));
    c.reach(*world);
    UserPrefs& prefs = UserPrefs::Instance();
    prefs.Coins() = 300;
    const int level = prefs.LevelIndex();
    const std::size_t sent = test::design_events(*world).size();

    spoil(file);
    c.act(*world);

    ASSERT_TRUE(world->prefs().moved_aside()) << "the damage was found and the store started afresh";
    EXPECT_EQ(events_since(*world, sent), c.events) << "each event once";
    EXPECT_EQ(prefs.Coins(), c.coins) << "paid once";
    EXPECT_EQ(prefs.LevelIndex(), level + c.advanced) << "advanced once";
    EXPECT_EQ(world->prefs().get_int("coins", -1), prefs.Coins()) << "the store holds what the game holds";
    EXPECT_EQ(world->prefs().get_int("levelIndex", -1), prefs.LevelIndex());
    for (const auto& [key, value] : c.stored) EXPECT_EQ(world->prefs().get_int(key, -1), value) << key;
    c.also(*world);
  }
}

}  // namespace
}  // namespace fh::game
