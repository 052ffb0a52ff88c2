// A window of another shape than the phone's keeps the game's 9:16 layout: the game is drawn in the
// largest 9:16 part that fits, centred, black bars beside it, the UI scaled with that part's height, and a
// click lands on what is drawn under it. The real game under Xvfb, its pictures compared with a 9:16
// window's.

#include <gtest/gtest.h>
#include <sys/wait.h>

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

using test::Picture;
using test::TempDir;

using test::shoot;
using test::text_of;

// The settings opened by a tap on their control (window point `x`,`y`), 30 frames in.
Picture settings_in(const TempDir& dir, const std::string& name, const std::string& size, int x, int y) {
  const auto shot = dir.path() / (name + ".png");
  const auto log = dir.path() / (name + ".log");
  EXPECT_EQ(shoot("--window " + size + " --frames 30 --seed 4 --hide-fps --tap 20:" + std::to_string(x) +
                      "," + std::to_string(y) + " --screenshot '" + shot.string() + "' --data-dir '" +
                      dir.arg(name) + "'",
                  log),
            0)
      << text_of(log);
  return test::load_picture(shot);
}

TEST(Letterbox, AWindowOfAnotherShapeShowsTheGamesOwnPictureBetweenBlackBars) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  // The settings control sits at 501,95 of a 540x960 window.
  const Picture phone = settings_in(dir, "phone", "540x960", 501, 95);
  ASSERT_EQ(phone.width, 540);
  struct Case {
    std::string name, size;
    int left, top;  // the game's part's corner in the window
  };
  for (const Case& c : {Case{"wide", "1080x960", 270, 0}, Case{"tall", "540x1200", 0, 120}}) {
    SCOPED_TRACE(c.name);
    const Picture shot = settings_in(dir, c.name, c.size, 501 + c.left, 95 + c.top);
    ASSERT_EQ(shot.width, 540 + 2 * c.left);
    ASSERT_EQ(shot.height, 960 + 2 * c.top);
    std::size_t differ = 0, lit_bars = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const unsigned char* at = &shot.rgb[3 * (static_cast<std::size_t>(y) * shot.width + x)];
        const int gx = x - c.left, gy = y - c.top;
        if (gx < 0 || gy < 0 || gx >= 540 || gy >= 960) {
          lit_bars += at[0] + at[1] + at[2] > 0;
          continue;
        }
        const unsigned char* want = &phone.rgb[3 * (static_cast<std::size_t>(gy) * 540 + gx)];
        for (int i = 0; i < 3; ++i) differ += std::abs(at[i] - want[i]) > 48;
      }
    EXPECT_EQ(lit_bars, 0u) << "the bars are black";
    // The same picture, the settings opened by the shifted click among it, but for a few edge pixels of
    // the UI's anti-aliasing.
    EXPECT_LT(differ, 540u * 960u / 500u) << "the game's part differs from the 9:16 window's";
  }
}

}  // namespace
}  // namespace fh
