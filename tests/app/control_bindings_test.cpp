// The scene's buttons reach the operations their actions name, and only those.

#include "app/control_bindings.h"

#include <gtest/gtest.h>

#include "game/flow/ui_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace fh {
namespace {

TEST(ControlBindings, AButtonRunsItsActionAndAnUnknownOneIsReported) {
  World world;
  Object& screen = world.create("Settings");
  screen.set_active(false);
  auto& ui = world.create("UI").add<game::UIManager>();
  ui.settingsCanvas = &screen;
  auto& open = world.create("Open").add<Button>();
  open.action = "UIManager.OpenSettings";
  auto& odd = world.create("Odd").add<Button>();
  odd.action = "Nobody.Knows";

  log::Capture capture;
  app::bind_controls(world);
  EXPECT_TRUE(capture.contains("the button 'Odd' names the unknown action 'Nobody.Knows'"));
  EXPECT_TRUE(open.click());
  EXPECT_TRUE(screen.active_self());
  EXPECT_FALSE(odd.click()) << "unbound";

  open.interactable = false;
  screen.set_active(false);
  EXPECT_FALSE(open.click());
  EXPECT_FALSE(screen.active_self()) << "a button that is not interactable does nothing";
}

TEST(ControlBindings, APressWithNoManagerInTheSceneIsReportedNotFatal) {
  World world;
  auto& restart = world.create("Restart").add<Button>();
  restart.action = "GameManager.Restart";
  app::bind_controls(world);
  log::Capture capture;
  EXPECT_TRUE(restart.click());
  EXPECT_TRUE(capture.contains("a button asked for GameManager, but the scene has none"));
}

}  // namespace
}  // namespace fh
