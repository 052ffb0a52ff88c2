// Screen and camera switches of the game scene, and moving pooled items onto the harvester.

#include <gtest/gtest.h>

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/harvester_manager.h"
#include "platform/log.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// Each call is a toggle with no argument, so calling it twice is the only way back. Both switches
// share the game camera, and each pass leaves it active, as the next pass requires.
TEST(References, CameraSwitchesSwapAndTwiceComeBack) {
  auto world = test::started_game();
  References& refs = *References::Instance();
  struct Switch {
    void (References::*call)();
    Ref<Object> References::*other;
  };
  // Pointers to members pair each switch with the camera it trades places with, so one loop body
  // covers both.
  for (const Switch s : {Switch{&References::SwitchCompletionCams, &References::completionCamera},
                         Switch{&References::SwitchCameras, &References::uiCamera}}) {
    Object& game = *refs.gameCamera;
    Object& other = *(refs.*s.other);
    ASSERT_TRUE(game.active_self());
    ASSERT_FALSE(other.active_self());
    (refs.*s.call)();
    EXPECT_FALSE(game.active_self());
    EXPECT_TRUE(other.active_self());
    (refs.*s.call)();
    EXPECT_TRUE(game.active_self());
    EXPECT_FALSE(other.active_self());
  }
}

// Each screen is hidden again before the next is shown, so the inner loop can demand that exactly
// one of the four is up. A switch wired to the wrong canvas fails there.
TEST(UIManager, EachSwitchShowsAndHidesItsOwnScreen) {
  auto world = test::started_game();
  UIManager& ui = *UIManager::Instance();
  struct Screen {
    void (UIManager::*show)(bool);
    Ref<Object> UIManager::*canvas;
  };
  const Screen screens[] = {{&UIManager::ShowWinCanvas, &UIManager::winCanvas},
                            {&UIManager::ActivateHarvesterShopUi, &UIManager::harvesterShopUI},
                            {&UIManager::ActivateUpgradeShopUi, &UIManager::upgradeShopUI},
                            {&UIManager::ActivateSettingsCanvas, &UIManager::settingsCanvas}};
  for (const Screen& screen : screens) {
    EXPECT_FALSE((ui.*screen.canvas)->active_self()) << "every screen starts hidden";
    (ui.*screen.show)(true);
    for (const Screen& other : screens)
      EXPECT_EQ((ui.*other.canvas)->active_self(), &other == &screen) << "only its own screen";
    (ui.*screen.show)(false);
    EXPECT_FALSE((ui.*screen.canvas)->active_self());
  }
}

// Two items are needed: a loop that counts up through the pool while moving children out would
// take the first, let the second slide to index 0 and stop with one left behind.
TEST(LevelManager, ChangeParentMovesEveryPooledItemOntoTheHarvesterKeepingItsPlace) {
  auto world = test::started_game();
  Transform& pool = *References::Instance()->poolingSystem;
  Object& a = world->create("CollectionCorn Animated", &pool);
  Object& b = world->create("CollectedPumpkin Animated", &pool);
  // Set after the item joins the pool, as a world position, which must survive the change of
  // parent.
  a.transform().set_position({3, 6, 9});
  log::Capture capture;
  LevelManager::Instance()->ChangeParent();
  const Transform& parent = *HarvesterManager::Instance()->CollectedMaterialsParent;
  EXPECT_EQ(pool.child_count(), 0u);
  EXPECT_EQ(a.transform().parent(), &parent);
  EXPECT_EQ(b.transform().parent(), &parent);
  // The local position is worked out again under the new parent, so a small rounding error is
  // allowed.
  EXPECT_NEAR(a.transform().position().z, 9.0f, 1e-4f);
  EXPECT_TRUE(capture.contains("CollectionCorn Animated"));
  EXPECT_TRUE(capture.contains("CollectedPumpkin Animated"));
}

}  // namespace
}  // namespace fh::game
