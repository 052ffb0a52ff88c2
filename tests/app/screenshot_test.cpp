// Screenshots of the real game under Xvfb, as a player would see it: the first level shows the ground, a
// crop and the HUD's white text, and a moment after the bot's first sale looks different.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "tests/picture.h"
#include "tests/xvfb.h"

namespace fh {
namespace {

using test::TempDir;

using test::Picture;

// Pixels within `tolerance` of the colour (channels 0..1) in every channel.
int count_near(const Picture& p, float r, float g, float b, float tolerance) {
  return p.count([&](int pr, int pg, int pb) {
    return std::abs(pr / 255.0f - r) < tolerance && std::abs(pg / 255.0f - g) < tolerance &&
           std::abs(pb / 255.0f - b) < tolerance;
  });
}

using test::shoot;
using test::text_of;

TEST(Screenshot, TheFirstLevelAndAMomentAfterASale) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const auto first = dir.path() / "first.png";
  const auto later = dir.path() / "later.png";
  const auto log = dir.path() / "log.txt";
  ASSERT_EQ(
      shoot("--screenshot '" + first.string() + "' --frames 60 --seed 1 --data-dir '" + dir.arg("a") + "'",
            log),
      0)
      << text_of(log);
  // The bot is stopped by the frame count long before its level ends; that exit is expected.
  shoot("--screenshot '" + later.string() + "' --frames 700 --autoplay --seed 1 --data-dir '" + dir.arg("b") +
            "'",
        log);
  ASSERT_TRUE(std::filesystem::exists(later)) << text_of(log);

  const Picture a = test::load_picture(first);
  ASSERT_EQ(a.width, 540);
  ASSERT_EQ(a.height, 960);
  const int pixels = a.width * a.height;
  EXPECT_GT(count_near(a, 0.36f, 0.62f, 0.25f, 0.2f), pixels / 50) << "the grass";
  EXPECT_GT(count_near(a, 0.86f, 0.12f, 0.16f, 0.2f), 200) << "strawberries";
  EXPECT_GT(count_near(a, 1.0f, 1.0f, 1.0f, 0.02f), 100) << "the HUD's white text";

  const Picture b = test::load_picture(later);
  ASSERT_EQ(b.rgb.size(), a.rgb.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) differ += std::abs(a.rgb[i] - b.rgb[i]) > 24;
  EXPECT_GT(differ, a.rgb.size() / 10) << "the harvester has moved on and the field has changed";
}

// A tap on the settings control (top right, under the gem counter) opens the settings screen: its dark
// panel fills the middle of the last picture, and not of the one saved before the tap.
TEST(Screenshot, ATapOpensTheSettingsAndEarlierFramesAreSavedBeside) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const auto shot = dir.path() / "settings.png";
  const auto before = dir.path() / "settings-10.png";
  const auto log = dir.path() / "log.txt";
  ASSERT_EQ(shoot("--screenshot '" + shot.string() + "' --frames 30 --screenshot-at 10 --tap 20:501,95 " +
                      "--seed 1 --data-dir '" + dir.arg("a") + "'",
                  log),
            0)
      << text_of(log);
  const auto panel = [](const Picture& p) { return count_near(p, 0.09f, 0.1f, 0.13f, 0.06f); };
  const Picture opened = test::load_picture(shot);
  const Picture closed = test::load_picture(before);
  const int pixels = opened.width * opened.height;
  EXPECT_GT(panel(opened), pixels / 4) << "the settings panel";
  EXPECT_LT(panel(closed), pixels / 50) << "nothing was open before the tap";
}

// The bot finishes its one level long before frame 2400: the picture cannot be taken, and the run says
// so instead of passing for a success.
TEST(Screenshot, ARunThatEndsBeforeItsFrameFailsSayingSo) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const auto shot = dir.path() / "never.png";
  const auto log = dir.path() / "log.txt";
  EXPECT_NE(shoot("--screenshot '" + shot.string() + "' --frames 2400 --autoplay --seed 1 --data-dir '" +
                      dir.arg("a") + "'",
                  log),
            0);
  EXPECT_NE(text_of(log).find("no screenshot was written to " + shot.string()), std::string::npos)
      << text_of(log);
  EXPECT_FALSE(std::filesystem::exists(shot));
}

// A picture is put in place whole and only as a file of its own: a link at the path, wherever it points,
// is refused and what it points at is left alone.
TEST(Screenshot, ALinkAtThePathIsRefusedAndWhatItPointsAtKept) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  const auto precious = dir.path() / "precious.txt";
  std::ofstream(precious) << "keep me";
  const auto shot = dir.path() / "shot.png";
  std::filesystem::create_symlink(precious, shot);
  const auto log = dir.path() / "log.txt";
  EXPECT_NE(shoot("--screenshot '" + shot.string() + "' --frames 3 --data-dir '" + dir.arg("a") + "'", log),
            0);
  EXPECT_NE(text_of(log).find(shot.string() + " is a symbolic link"), std::string::npos) << text_of(log);
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(shot)));
  EXPECT_EQ(text_of(precious), "keep me");
}

}  // namespace
}  // namespace fh
