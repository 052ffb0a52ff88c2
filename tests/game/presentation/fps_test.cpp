// The two-label frame-rate readout, and the number text both readouts share.

#include "game/presentation/fps.h"
#include "tests/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fh::game {
namespace {

TEST(FloatText, WritesTheShortestTextThatReadsBackAsTheSameFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {50.0f, "50"},
      {49.5f, "49.5"},
      {-60.0f, "-60"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {49.9999924f, "49.999992"},
      {1234567.0f, "1234567"},
      {16777216.0f, "16777216"},  // more digits than the plain limit: still no exponent
      {1e7f, "1E+07"},
      {3.4028235e38f, "3.4028235E+38"},
      {0.0001f, "0.0001"},
      {0.00012345f, "0.00012345"},
      {1e-5f, "1E-05"},
      {1.5e-7f, "1.5E-07"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_text(c.value), c.text);
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::stof(float_text(c.value)), c.value) << c.text << " reads back";
    }
  }
}

// A readout world: the two labels, and the behaviour pointing at them.
struct Readout {
  World world;
  Label& average = world.create("Average").add<Label>();
  Label& instant = world.create("Instant").add<Label>();
  Fps& fps = world.create("Frame Rate").add<Fps>();

  Readout() {
    fps.fps1 = &average;
    fps.fps2 = &instant;
  }
};

// The frames on which `label` was written, with what: read and cleared after every frame.
struct Writes {
  std::vector<std::uint64_t> frames;
  std::vector<std::string> texts;

  void take(World& world, Label& label) {
    if (label.text.empty()) return;
    frames.push_back(world.clock().frame_count());
    texts.push_back(label.text);
    label.text.clear();
  }
};

std::vector<std::uint64_t> every(std::uint64_t first, std::uint64_t period, std::uint64_t last) {
  std::vector<std::uint64_t> frames;
  for (std::uint64_t f = first; f <= last; f += period) frames.push_back(f);
  return frames;
}

TEST(Fps, AveragesOverEachPeriodAndShowsTheLastFrameEveryFifthOfASecond) {
  const struct {
    double frames_per_second;
    float refresh;
    std::uint64_t period;   // frames from one average to the next: the period, plus the frame closing it
    std::uint64_t instant;  // frames in 0.2 s
    const char* rate;       // the last frame's rate, as shown
  } cases[] = {
      // 25 frames of 0.02 s reach 0.5 s; the 26th closes the period: an average every 0.52 s.
      {50.0, 0.5f, 26, 10, "50"},
      // Frames of 1/60 s and 1/30 s are a hair long once they are floats, and the rate shows it.
      {60.0, 0.25f, 16, 12, "59.999996"},
      {30.0, 1.0f, 31, 6, "29.999998"},
  };
  constexpr std::uint64_t kFrames = 160;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames_per_second) + " frames per second, period " +
                 std::to_string(c.refresh));
    Readout r;
    r.fps.m_refreshTime = c.refresh;
    Writes average, instant;
    for (std::uint64_t i = 0; i < kFrames; ++i) {
      r.world.step(1.0 / c.frames_per_second);
      average.take(r.world, r.average);
      instant.take(r.world, r.instant);
    }
    EXPECT_EQ(average.frames, every(c.period, c.period, kFrames));
    for (const std::string& text : average.texts)
      EXPECT_NEAR(std::stof(text), c.frames_per_second, 1e-3) << text;
    EXPECT_EQ(instant.frames, every(1, c.instant, kFrames)) << "from the first frame on";
    for (const std::string& text : instant.texts) EXPECT_EQ(text, c.rate);
  }
}

TEST(Fps, AFrameOfNoGameTimeReadsInfinityAndNoAverageComes) {
  Readout r;
  r.world.clock().set_time_scale(0.0f);
  Writes average;
  for (int i = 0; i < 120; ++i) {
    r.world.step(1.0 / 60);
    average.take(r.world, r.average);
  }
  EXPECT_EQ(r.instant.text, "Infinity");
  EXPECT_TRUE(average.frames.empty()) << "no game time passes, so no period ends";
}

TEST(Fps, ReadsItsFieldsFromTheSceneFile) {
  // As the game scene writes it: the labels are paths below the root.
  World world;
  const Json tree = Json::parse(R"({
    "name": "Readouts",
    "children": [
      {"name": "Canvas", "children": [
        {"name": "Average", "components": [{"type": "Label"}]},
        {"name": "Instant", "components": [{"type": "Label"}]}]},
      {"name": "Frame Rate", "components": [{"type": "Fps", "fields": {
        "fps1": "Canvas/Average", "fps2": "Canvas/Instant", "m_refreshTime": 0.25}}]}
    ]
  })");
  ParseContext ctx("Scenes/FpsTest", world.resources(), true);
  Object& root = world.instantiate(*Template::parse("Scenes/FpsTest", view(tree), ctx));
  const Fps& fps = *root.transform().find("Frame Rate")->object().get<Fps>();
  EXPECT_EQ(fps.fps1.get(), root.transform().find("Canvas/Average")->object().get<Label>());
  EXPECT_EQ(fps.fps2.get(), root.transform().find("Canvas/Instant")->object().get<Label>());
  EXPECT_EQ(fps.m_refreshTime, 0.25f);
}

}  // namespace
}  // namespace fh::game
