// The corner frame-rate readout: its rounding, where the GUI pass draws it, and "Pause" while game time
// stands still, the social service's cover included.

#include "game/presentation/fpscounter2.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/services/fb_manager.h"
#include "platform/gui.h"

namespace fh::game {
namespace {

constexpr double kFrame = 1.0 / 60;

struct Corner {
  World world;
  FPSCOUNTER2& counter = world.create("Frame Rate").add<FPSCOUNTER2>();

  /// What the last GUI pass drew.
  const Gui::Label& drawn() { return world.service<Gui>().labels().at(0); }
  void frames(int count, double seconds = kFrame) {
    for (int i = 0; i < count; ++i) world.step(seconds);
  }
};

TEST(FPSCOUNTER2, DrawsItsLabelInTheTopLeftCornerAtDepthTwo) {
  Corner c;
  c.frames(1);
  ASSERT_EQ(c.world.service<Gui>().labels().size(), 1u);
  EXPECT_EQ(c.drawn().text, "") << "nothing sampled yet";
  // A tenth of a second after the first frame the first sample shows.
  c.frames(6);
  const Gui::Label& label = c.drawn();
  EXPECT_EQ(label.text, "FPS :60");
  EXPECT_EQ(label.position, Vec2(5, 40));
  EXPECT_EQ(label.size, Vec2(100, 25));
  EXPECT_EQ(label.depth, 2);
  c.frames(1);
  EXPECT_EQ(c.world.service<Gui>().labels().size(), 1u) << "asked for again in every GUI pass";
}

TEST(FPSCOUNTER2, ShowsTheSampledRateRoundedHalvesToEven) {
  const struct {
    double frames_per_second;
    const char* shown;
  } cases[] = {
      {60.0, "FPS :60"},
      {144.0, "FPS :144"},
      // A frame of 1/64.5 s is, as a float, one whose reciprocal is exactly 64.5: down to the even 64.
      {64.5, "FPS :64"},
      // Exactly 63.5: up to the even 64.
      {63.5, "FPS :64"},
      // 1/61.5 s as a float samples 61.500004: 62, as a half would go too.
      {61.5, "FPS :62"},
      // No float frame length samples exactly 60.5: 1/60.5 s gives 60.500004, which is nearer 61.
      {60.5, "FPS :61"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames_per_second) + " frames per second");
    Corner corner;
    corner.frames(60, 1.0 / c.frames_per_second);
    EXPECT_EQ(corner.drawn().text, c.shown);
  }
}

TEST(FPSCOUNTER2, SaysPauseWithinSixTenthsOfASecondOfGameTimeStoppingAndCountsAgainAfter) {
  const struct {
    const char* name;
    std::function<void(World&)> cover, uncover;
  } covers[] = {
      {"social service covering the game", [](World&) { FBManager::OnHideUnity(false); },
       [](World&) { FBManager::OnHideUnity(true); }},
      {"half-speed time", [](World& w) { w.clock().set_time_scale(0.5f); },
       [](World& w) { w.clock().set_time_scale(1.0f); }},
  };
  // One cycle of the readout is 0.6 s, 36 frames: the cover lands at each point of it.
  for (const auto& cover : covers) {
    for (int phase = 0; phase < 36; ++phase) {
      SCOPED_TRACE(std::string(cover.name) + ", " + std::to_string(phase) + " frames into a cycle");
      Corner c;
      c.frames(60 + phase);
      ASSERT_TRUE(c.drawn().text.starts_with("FPS :"));

      cover.cover(c.world);
      const double covered = c.world.clock().unscaled_time();
      int frames = 0;
      while (c.drawn().text != "Pause" && frames < 60) {
        c.frames(1);
        ++frames;
      }
      EXPECT_LE(c.world.clock().unscaled_time() - covered, 0.6 + 1e-9);
      ASSERT_EQ(c.drawn().text, "Pause");
      for (int i = 0; i < 180; ++i) {
        c.frames(1);
        ASSERT_EQ(c.drawn().text, "Pause") << "while game time stays off its pace";
      }

      cover.uncover(c.world);
      const double uncovered = c.world.clock().unscaled_time();
      frames = 0;
      while (c.drawn().text == "Pause" && frames < 60) {
        c.frames(1);
        ++frames;
      }
      EXPECT_LE(c.world.clock().unscaled_time() - uncovered, 0.6 + 1e-9);
      EXPECT_EQ(c.drawn().text, "FPS :60");
    }
  }
}

}  // namespace
}  // namespace fh::game
