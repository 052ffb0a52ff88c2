// The ad screen in the real window: the real game on the shipped assets, played by the bot through its
// first level's interstitial under Xvfb. While the ad covers a scene that stands still the scene is not
// drawn again (its picture is kept and put back), the first frame after the ad draws it again, and a
// window resized under the ad shows the ad at the new size, drawn afresh, the same picture as the kept
// one that follows it.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_scene.h"
#include "platform/ads.h"
#include "platform/scene.h"
#include "runtime/window/windowed.h"
#include "tests/picture.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 320;
// Wider than the game's shape: the game keeps its 9:16 part in the middle, black bars beside it.
constexpr int kWideWidth = 240;
// Seed 4: the bot's first win shows its interstitial from frame 1003 to 1302; the scene under it has
// stood still for well over a second by the resize.
constexpr std::uint64_t kFrames = 1320;
constexpr std::uint64_t kResizedAfter = 1200;

using test::Picture;

// The mean of the pixels' channels from column `from` up to `to`, 0 to 1.
double mean_brightness(const Picture& picture, int from, int to) {
  double sum = 0.0;
  long long count = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = from; x < to; ++x)
      for (int c = 0; c < 3; ++c, ++count)
        sum += picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c];
  return count > 0 ? sum / static_cast<double>(count) / 255.0 : 0.0;
}

// Runs inside Xvfb, started by the test below with a folder for the pictures in FIELDHOP_AD_DIR.
TEST(AdScreenInXvfb, TheStillSceneUnderTheAdIsKeptUntilItCloses) {
  const char* out = std::getenv("FIELDHOP_AD_DIR");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from AdScreenRender.UnderXvfb";
  const std::filesystem::path png = std::filesystem::path(out) / "ad.png";
  WorldConfig config = WorldConfig::with_assets(FIELDHOP_ASSETS_DIR);
  config.seed = 4;
  World world(std::move(config));
  world.set_scene_builder(app::build_game_scene);
  std::atomic<bool> done{false};
  std::ostringstream progress;
  app::Autoplay bot(world, 2, done, progress, false);

  std::map<std::uint64_t, int> draw_calls;
  std::map<std::uint64_t, bool> ad;
  WindowedRun run;
  run.width = kWidth;
  run.height = kHeight;
  run.frames = kFrames;
  run.screenshot = png;
  run.screenshots_at = {kResizedAfter - 1, kResizedAfter, kResizedAfter + 1, kResizedAfter + 2};
  run.on_frame = [&](const FrameTimes& times) {
    const std::uint64_t frame = world.clock().frame_count();
    draw_calls[frame] = times.draw_calls;
    ad[frame] = world.service<Ads>().showing().has_value();
    // Taken up by the window before the next frame is drawn.
    if (frame == kResizedAfter) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), kWideWidth, kHeight);
  };
  const std::atomic<bool> stop{false};
  run_windowed(world, run, stop);

  std::uint64_t first = 0, last = 0;
  for (const auto& [frame, shown] : ad) {
    if (shown && first == 0) first = frame;
    if (shown) last = frame;
  }
  ASSERT_NE(first, 0u) << "no ad was shown";
  ASSERT_EQ(last - first + 1, 300u) << "the interstitial plays 5 s";
  ASSERT_LT(first, kResizedAfter - 60);
  ASSERT_GT(last, kResizedAfter + 60);
  ASSERT_LT(last, kFrames);

  for (const auto& [frame, calls] : draw_calls) {
    if (!ad[frame]) {
      EXPECT_GT(calls, 0) << "frame " << frame << " without an ad drew no scene";
    }
  }
  EXPECT_GT(draw_calls[first], 0) << "the first frame under the ad draws the scene";
  EXPECT_GT(draw_calls[last + 1], 0) << "the first frame after the ad draws the scene again";
  EXPECT_GT(draw_calls[kResizedAfter + 1], 0) << "the resized window draws the scene afresh";
  // The scene stands still for the ad's last second: nothing of it is drawn again, but after the resize.
  for (std::uint64_t frame = last - 59; frame <= last; ++frame) {
    if (frame != kResizedAfter + 1) {
      EXPECT_EQ(draw_calls[frame], 0) << "frame " << frame << " drew the still scene under the ad again";
    }
  }

  const auto picture = [&](std::uint64_t frame) {
    return test::load_picture(png.parent_path() / ("ad-" + std::to_string(frame) + ".png"));
  };
  const Picture before = picture(kResizedAfter - 1), kept = picture(kResizedAfter);
  ASSERT_EQ(before.width, kWidth);
  EXPECT_EQ(before.rgb, kept.rgb) << "a kept frame under the ad shows what the one before it did";
  const Picture drawn = picture(kResizedAfter + 1), kept_again = picture(kResizedAfter + 2);
  ASSERT_EQ(drawn.width, kWideWidth);
  ASSERT_EQ(drawn.height, kHeight);
  EXPECT_EQ(drawn.rgb, kept_again.rgb) << "the kept picture is the one drawn";
  // The game's part is the ad: dark, with its white text; the bars beside it black.
  const int bar = (kWideWidth - kWidth) / 2;
  EXPECT_EQ(mean_brightness(drawn, 0, bar - 1), 0.0);
  EXPECT_EQ(mean_brightness(drawn, kWideWidth - bar + 1, kWideWidth), 0.0);
  const double area = mean_brightness(drawn, bar + 1, kWideWidth - bar - 1);
  EXPECT_GT(area, 0.04) << "the ad's backdrop and its text";
  EXPECT_LT(area, 0.2) << "the ad covers the game's part";
}

TEST(AdScreenRender, UnderXvfb) {
  test::expect_passes_under_xvfb("AdScreenInXvfb.*", "FIELDHOP_AD_DIR", "fieldhop-ad-");
}

}  // namespace
}  // namespace fh
