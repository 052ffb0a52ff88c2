// The scene's buttons reach the operations their actions name, and only those.

#include "app/control_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "game/flow/ui_manager.h"
#include "game/presentation/settings_manager.h"
#include "game/shop/harvester_shop.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace fh {
namespace {

// Binding settles which actions are known and a press settles whether anything runs, so the two
// are checked in turn on one scene with one good button and one bad.
TEST(ControlBindings, AButtonRunsItsActionAndAnUnknownOneIsReported) {
  World world;
  Object& screen = world.create("Settings");
  // The screen starts hidden, so finding it active after the press can only be the work of the
  // bound action.
  screen.set_active(false);
  auto& ui = world.create("UI").add<game::UIManager>();
  ui.settingsCanvas = &screen;
  auto& open = world.create("Open").add<Button>();
  open.action = "UIManager.OpenSettings";
  auto& odd = world.create("Odd").add<Button>();
  odd.action = "Nobody.Knows";

  // The capture has to exist before bind_controls, because an unknown action is reported while
  // binding, before any press.
  log::Capture capture;
  app::bind_controls(world);
  EXPECT_TRUE(capture.contains("the button 'Odd' names the unknown action 'Nobody.Knows'"));
  EXPECT_TRUE(open.click());
  EXPECT_TRUE(screen.active_self());
  EXPECT_FALSE(odd.click()) << "unbound";

  // The flag changes after binding and still counts, so it is read at the press. The screen is
  // hidden again first because the earlier press left it showing, and the last check could not
  // tell otherwise.
  open.interactable = false;
  screen.set_active(false);
  EXPECT_FALSE(open.click());
  EXPECT_FALSE(screen.active_self()) << "a button that is not interactable does nothing";
}

// Binding needs only a known action name; the manager is looked for when the button is pressed.
// The capture starts after bind_controls, so the message must come from the press, and click()
// still returns true because a handler did run.
TEST(ControlBindings, APressWithNoManagerInTheSceneIsReportedNotFatal) {
  World world;
  auto& restart = world.create("Restart").add<Button>();
  restart.action = "GameManager.Restart";
  app::bind_controls(world);
  log::Capture capture;
  EXPECT_TRUE(restart.click());
  EXPECT_TRUE(capture.contains("a button asked for GameManager, but the scene has none"));
}

TEST(ControlBindings, EveryShopActionBindsAndReachesItsShop) {
  struct Case {
    const char* action;
    const char* shop;
  };
  // The last row is the largest 32-bit int, 2147483647, which must still bind; one more is refused
  // as out of range in the malformed-argument test below.
  const Case cases[] = {
      {"UpgradeShop.OnClickSpeedUpgrade", "UpgradeShop"},
      {"UpgradeShop.OnClickSpikeUpgrade", "UpgradeShop"},
      {"UpgradeShop.OnClickBackUpgradeShop", "UpgradeShop"},
      {"UpgradeShop.GetUpgradeBtnStates", "UpgradeShop"},
      {"HarvesterShop.OnClickBuy(2)", "HarvesterShop"},
      {"HarvesterShop.OnClickHarvesterSelect(0)", "HarvesterShop"},
      {"HarvesterShop.OnClickBackHarvesterShop", "HarvesterShop"},
      {"HarvesterShop.OnClickBuy(2147483647)", "HarvesterShop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // No shop in the scene, so a press only says which one it looked for.
    World world;
    auto& button = world.create("Control").add<Button>();
    button.action = c.action;
    log::Capture binding;
    app::bind_controls(world);
    // Any line logged while binding fails the case and shows its text, which says more than a
    // failed click would.
    for (const log::Capture::Line& line : binding.lines()) ADD_FAILURE() << "reported: " << line.text;
    log::Capture pressing;
    EXPECT_TRUE(button.click());
    EXPECT_TRUE(pressing.contains(std::string("a button asked for ") + c.shop + ", but the scene has none"));
  }
}

TEST(ControlBindings, TheNumberInParenthesesReachesTheShopRegisteredAtThePress) {
  // The catalogue's Reaper and Titan cost more than a new profile has, so a buy press stops at "get more
  // coins" with the choice noted.
  struct Case {
    const char* action;
    int card;
  };
  const Case cases[] = {{"HarvesterShop.OnClickBuy(1)", 1}, {"HarvesterShop.OnClickBuy(2)", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // This press runs a real shop, and where it stops depends on the catalogue's prices, so the
    // world is given the assets folder.
    World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
    auto& buy = world.create("Buy").add<Button>();
    buy.action = c.action;
    auto& first = world.create("Shops").add<game::HarvesterShop>();
    app::bind_controls(world);
    // A scene reload makes a new shop after the buttons were bound; the press goes to it.
    auto& second = world.create("Shops").add<game::HarvesterShop>();
    // Neither case uses -1, so a 1 or 2 found afterwards was written by this press, and a -1 left
    // in the first shop shows that it was not touched.
    first.selectedHarvesterToBuy = second.selectedHarvesterToBuy = -1;
    ASSERT_TRUE(buy.click());
    EXPECT_EQ(second.selectedHarvesterToBuy, c.card);
    EXPECT_EQ(first.selectedHarvesterToBuy, -1);
  }
}

TEST(ControlBindings, AMalformedArgumentIsReportedAndTheButtonStaysUnbound) {
  struct Case {
    const char* action;
    const char* report;
  };
  // Every form but bare digits closed by a final parenthesis is refused, signs and blanks
  // included. 2147483648 is well formed but one past the largest int, so it has its own report.
  // Empty parentheses count as an argument, which is why "()" is refused even where none is taken.
  const Case cases[] = {
      {"HarvesterShop.OnClickBuy(x)", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy()", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(1", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(1)2", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(-1)", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy( 1)", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(1.5)", "has an argument that is not a whole number"},
      {"HarvesterShop.OnClickBuy(2147483648)", "has an argument out of range"},
      {"HarvesterShop.OnClickBuy", "needs a whole number in parentheses"},
      {"HarvesterShop.OnClickHarvesterSelect", "needs a whole number in parentheses"},
      {"UpgradeShop.OnClickSpeedUpgrade(1)", "takes no argument"},
      {"UpgradeShop.OnClickSpeedUpgrade()", "takes no argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    World world;
    auto& button = world.create("Buy Reaper").add<Button>();
    button.action = c.action;
    log::Capture capture;
    app::bind_controls(world);
    EXPECT_TRUE(capture.contains(std::string("the button 'Buy Reaper' names the action '") + c.action +
                                 "', which " + c.report));
    // The handler itself is checked as well as click(), which also returns false for a bound
    // button that is not interactable.
    EXPECT_FALSE(button.on_click) << "unbound";
    EXPECT_FALSE(button.click());
  }
}

// The name is judged before the argument: a well-formed "(1)" does not change the report. In the
// last action the blank before the parenthesis makes the name differ from OnClickBuy, so it is
// unknown rather than malformed.
TEST(ControlBindings, AnUnknownOperationIsUnknownWithOrWithoutANumber) {
  for (const char* action :
       {"Nobody.Knows(1)", "HarvesterShop.OnClickSell(1)", "HarvesterShop.OnClickBuy (1)"}) {
    SCOPED_TRACE(action);
    World world;
    auto& button = world.create("Odd").add<Button>();
    button.action = action;
    log::Capture capture;
    app::bind_controls(world);
    EXPECT_TRUE(capture.contains(std::string("the button 'Odd' names the unknown action '") + action + "'"));
    EXPECT_FALSE(button.on_click);
  }
}

// The settings screen has no registered instance: its controls reach the one on their own screen.
TEST(ControlBindings, AScreensOwnControlReachesTheBehaviourAboveIt) {
  World world;
  Object& first = world.create("First Settings");
  first.add<game::SettingsManager>();
  Object& second = world.create("Second Settings");
  second.add<game::SettingsManager>();
  // The button sits two levels down, under a Panel with no SettingsManager, so the search has to
  // go on past its direct parent.
  auto& close = world.create("Close", &world.create("Panel", &second.transform()).transform()).add<Button>();
  close.action = "SettingsManager.HideSettings";
  // With no parent, this button has no screen to search, although the scene holds two
  // SettingsManagers.
  auto& stray = world.create("Stray").add<Button>();
  stray.action = "SettingsManager.HideSettings";

  log::Capture capture;
  app::bind_controls(world);
  // This must come before the clicks, since the same capture goes on to collect what the presses
  // report.
  EXPECT_FALSE(capture.contains("SettingsManager.HideSettings")) << "both bind";
  EXPECT_TRUE(close.click());
  EXPECT_FALSE(second.active_self()) << "its own screen closes";
  // The first screen was made earlier, so a lookup that took any SettingsManager in the scene
  // could have closed it instead.
  EXPECT_TRUE(first.active_self());
  EXPECT_TRUE(stray.click());
  EXPECT_TRUE(capture.contains("a button asked for SettingsManager, but its screen has none"));
}

}  // namespace
}  // namespace fh
