// The player's window opens where and at the size it was last left, kept in window.json beside the
// profile (never in the profile's store), and F11 and Alt+Enter switch fullscreen: the real game in real
// time under Xvfb, moved, resized and keyed with xdotool as a desktop would.

#include "app/window_place.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

using test::FieldhopProcess;
using test::game_window;
using test::output_of;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// xdotool's X, Y, WIDTH and HEIGHT of `window`.
std::map<std::string, int> geometry(const std::string& window) {
  std::map<std::string, int> values;
  std::istringstream lines(output_of("xdotool getwindowgeometry --shell " + window));
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "WINDOW")
      values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  return values;
}

nlohmann::json kept(const TempDir& dir) {
  std::ifstream in(dir.path() / "window.json");
  return nlohmann::json::parse(in, nullptr, false);
}

void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

// Runs inside Xvfb, started by the test below.
TEST(WindowPlaceInXvfb, OpensWhereItWasLeftAndKeepsWhereItIsLeftFullscreenOrNot) {
  if (!std::getenv("FIELDHOP_PLACE_DIR")) GTEST_SKIP() << "runs under Xvfb only, from WindowPlace.UnderXvfb";
  TempDir dir;
  write(dir.path() / "window.json", R"({"x":100,"y":80,"width":360,"height":640,"fullscreen":false})");
  {
    FieldhopProcess game({"--data-dir", dir.arg(), "--seed", "3"});
    ASSERT_TRUE(game.wait_for_err("Ctrl-C stops"));
    const std::string window = game_window();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(geometry(window), (std::map<std::string, int>{
                                    {"X", 100}, {"Y", 80}, {"WIDTH", 360}, {"HEIGHT", 640}, {"SCREEN", 0}}));
    ASSERT_EQ(std::system(("xdotool windowsize --sync " + window + " 450 800 && xdotool windowmove --sync " +
                           window + " 30 40 && xdotool windowfocus --sync " + window)
                              .c_str()),
              0);
    // F11 on, Alt+Enter off: back where it stood.
    ASSERT_EQ(std::system("xdotool key F11"), 0);
    ASSERT_TRUE(game.wait_for_err("window: fullscreen\n")) << game.finish().err;
    ASSERT_EQ(std::system("xdotool key alt+Return"), 0);
    ASSERT_TRUE(game.wait_for_err("window: fullscreen off")) << game.finish().err;
    game.signal(SIGTERM);
    const test::Finished done = game.finish();
    EXPECT_EQ(done.exit_code, 0) << done.err;
  }
  EXPECT_EQ(kept(dir),
            nlohmann::json::parse(R"({"x":30,"y":40,"width":450,"height":800,"fullscreen":false})"));
  // The profile's store holds only the game's own keys.
  EXPECT_THAT(test::run_fieldhop({"prefs", "--data-dir", dir.arg()}).out, Not(HasSubstr("window")));

  // Left fullscreen, the next start opens fullscreen, and keeps the place to come back to as it was.
  write(dir.path() / "window.json", R"({"x":30,"y":40,"width":450,"height":800,"fullscreen":true})");
  {
    FieldhopProcess game({"--data-dir", dir.arg(), "--seed", "3"});
    ASSERT_TRUE(game.wait_for_err("window: opens at ")) << game.finish().err;
    ASSERT_TRUE(game.wait_for_err(", fullscreen\n")) << game.finish().err;
    ASSERT_TRUE(game.wait_for_err("Ctrl-C stops"));
    game.signal(SIGTERM);
    EXPECT_EQ(game.finish().exit_code, 0);
  }
  EXPECT_EQ(kept(dir),
            nlohmann::json::parse(R"({"x":30,"y":40,"width":450,"height":800,"fullscreen":true})"));

  // A place on no display of this desktop is not taken: the window opens centred.
  write(dir.path() / "window.json", R"({"x":90000,"y":90000,"width":360,"height":640,"fullscreen":false})");
  FieldhopProcess game({"--data-dir", dir.arg(), "--seed", "3"});
  ASSERT_TRUE(game.wait_for_err("on no display now; opening centred"));
  const std::string window = game_window();
  ASSERT_FALSE(window.empty());
  const auto at = geometry(window);
  EXPECT_EQ(at.at("WIDTH"), 540);
  EXPECT_EQ(at.at("X"), (1280 - 540) / 2);
  game.signal(SIGTERM);
  EXPECT_EQ(game.finish().exit_code, 0);
}

TEST(WindowPlace, UnderXvfb) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  test::expect_passes_under_xvfb("WindowPlaceInXvfb.*", "FIELDHOP_PLACE_DIR", "fieldhop-place-");
}

// What window.json may hold: a place of ours, or anything else, which is warned of and not taken.
TEST(WindowPlace, ReadsOnlyAPlaceOfOurs) {
  TempDir dir;
  const auto file = dir.path() / "window.json";
  EXPECT_EQ(app::read_window_place(file), std::nullopt) << "no file yet";
  write(file, R"({"x":-20,"y":5,"width":300,"height":500,"fullscreen":true})");
  const auto place = app::read_window_place(file);
  ASSERT_TRUE(place);
  EXPECT_EQ(std::vector<int>({place->x, place->y, place->width, place->height}),
            std::vector<int>({-20, 5, 300, 500}));
  EXPECT_TRUE(place->fullscreen);
  for (const char* text :
       {"", "[1,2]", "not json", R"({"x":1,"y":1,"width":0,"height":500,"fullscreen":false})",
        R"({"x":1,"y":1,"width":300,"height":99999,"fullscreen":false})",
        R"({"x":1.5,"y":1,"width":300,"height":500,"fullscreen":false})",
        R"({"x":1,"y":1,"width":300,"height":500})"}) {
    write(file, text);
    EXPECT_EQ(app::read_window_place(file), std::nullopt) << text;
  }
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_EQ(app::read_window_place(file), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace fh
