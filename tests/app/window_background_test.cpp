// The window sent to the background and back, as a window manager does on minimise: the real game in
// real time under Xvfb, its window unmapped and mapped again with xdotool. The game draws nothing while it
// is away, saves the profile as it goes (the app pause), stands still until it comes back, and goes on.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fieldhop_process.h"
#include "journal_facts.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

using test::FieldhopProcess;
using test::TempDir;

std::string stored_prefs(const TempDir& dir) {
  return test::run_fieldhop({"prefs", "--data-dir", dir.arg()}).out;
}

// Runs inside Xvfb, started by the test below.
TEST(WindowBackgroundInXvfb, HiddenAndShownAgainTheGameSavesStandsStillAndPlaysOn) {
  if (!std::getenv("FIELDHOP_BACKGROUND_DIR"))
    GTEST_SKIP() << "runs under Xvfb only, from WindowBackground.UnmappedAndMappedUnderXvfb";
  TempDir dir;
  FieldhopProcess game({"--data-dir", dir.arg(), "--seed", "3"});
  ASSERT_TRUE(game.wait_for_err("Ctrl-C stops"));
  const std::string window = test::game_window();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(stored_prefs(dir).find("\"coins\""), std::string::npos)
      << "the profile was saved before the pause";

  ASSERT_EQ(std::system(("xdotool windowunmap --sync " + window).c_str()), 0);
  ASSERT_TRUE(game.wait_for_err("the game is in the background")) << game.finish().err;
  EXPECT_NE(stored_prefs(dir).find("\"coins\" int 0"), std::string::npos) << "no profile saved at the pause";
  // A moment away: the old driver went on drawing into the unmapped window and crashed within it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(std::system(("xdotool windowmap --sync " + window).c_str()), 0);
  ASSERT_TRUE(game.wait_for_err("the game is back from the background")) << game.finish().err;

  // Still playing: it leaves properly when asked, with its end's state hash and the quit's pause.
  game.signal(SIGTERM);
  const test::Finished done = game.finish();
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_NE(done.out.find("state hash at the end"), std::string::npos) << done.out;

  // The attribution agent hears every app pause with the game time it came at: the game stood still
  // while away, the same time going and coming back. (The window may lose its focus on the way, a pause
  // of the player's that is told too.)
  std::vector<double> pauses;
  for (const nlohmann::json& line : test::journal_facts(dir.path() / "analytics.jsonl"))
    if (line["service"] == "attribution" && (line["event"] == "pause" || line["event"] == "resume"))
      pauses.push_back(line["game_time"].get<double>());
  ASSERT_GE(pauses.size(), 3u) << "away, back, and the pause at the quit";
  EXPECT_EQ(pauses[0], pauses[1]) << "the game stepped while in the background";
}

TEST(WindowBackground, UnmappedAndMappedUnderXvfb) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  test::expect_passes_under_xvfb("WindowBackgroundInXvfb.*", "FIELDHOP_BACKGROUND_DIR",
                                 "fieldhop-background-");
}

}  // namespace
}  // namespace fh
