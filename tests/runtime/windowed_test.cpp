// The windowed driver: it refuses cleanly where there is no display, and under Xvfb it draws the scene
// (enabled meshes of the deepest camera, lit, over the sky) into a PNG and leaves the way a phone app does.

#include "runtime/window/windowed.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "runtime/input_tap.h"
#include "runtime/window/scene_renderer.h"
#include "tests/picture.h"
#include "tests/xvfb.h"

namespace fh {
namespace {

class Recorder : public Behaviour {
 public:
  std::vector<std::string> events;

 protected:
  void on_frame() override { events.push_back("frame"); }
  void on_app_pause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  void on_app_quit() override { events.push_back("quit"); }
};

const Colour kGrass{0.36f, 0.62f, 0.25f, 1.0f};
const Colour kStrawberry{0.86f, 0.12f, 0.16f, 1.0f};
const Colour kMagenta{1.0f, 0.0f, 1.0f, 1.0f};  // only on things that must not be drawn

MeshRenderer& add_mesh(World& world, const std::string& name, const std::string& mesh, Colour colour,
                       Vec3 position, Vec3 scale) {
  Object& object = world.create(name);
  object.transform().set_position(position);
  object.transform().set_local_scale(scale);
  auto& renderer = object.add<MeshRenderer>();
  renderer.mesh = mesh;
  renderer.colour = colour;
  return renderer;
}

void add_camera(World& world, Vec3 position, Vec3 target, int depth) {
  Object& object = world.create("Camera " + std::to_string(depth));
  object.transform().set_position(position);
  object.transform().set_rotation(look_rotation(target - position));
  object.add<Camera>().depth = depth;
}

// A ground of grass with a row of strawberries, seen from behind and above, as the game's camera sees a
// field. The magenta things are hidden in every way the renderer must honour.
void build_field(World& world) {
  add_mesh(world, "Ground", "plane", kGrass, {0.0f, 0.0f, 0.0f}, {40.0f, 1.0f, 40.0f});
  for (int i = -2; i <= 2; ++i)
    add_mesh(world, "Strawberry", "sphere", kStrawberry, {1.5f * static_cast<float>(i), 0.5f, 0.0f},
             Vec3(1.0f));
  add_mesh(world, "Disabled", "box", kMagenta, {0.0f, 1.0f, -4.0f}, Vec3(3.0f)).set_enabled(false);
  add_mesh(world, "Inactive", "cylinder", kMagenta, {-3.0f, 1.0f, -4.0f}, Vec3(3.0f))
      .object()
      .set_active(false);
  add_mesh(world, "Unknown mesh", "teapot", kMagenta, {3.0f, 1.0f, -4.0f}, Vec3(3.0f));
  // The shallower camera looks straight at a magenta wall; only the deepest one counts.
  add_mesh(world, "Wall", "box", kMagenta, {0.0f, 0.0f, -40.0f}, {20.0f, 20.0f, 1.0f});
  add_camera(world, {0.0f, 2.0f, -30.0f}, {0.0f, 2.0f, -40.0f}, 0);
  add_camera(world, {0.0f, 6.0f, -9.0f}, {0.0f, 0.0f, 2.0f}, 1);
}

using test::Picture;

// Pixels that are `colour` under some light between deep shade and full sun.
int count_lit(const Picture& picture, Colour colour) {
  const glm::vec3 c(colour);
  int hits = 0;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    const glm::vec3 p(picture.rgb[i] / 255.0f, picture.rgb[i + 1] / 255.0f, picture.rgb[i + 2] / 255.0f);
    const float light = glm::dot(p, c) / glm::dot(c, c);
    const glm::vec3 off = glm::abs(p - light * c);
    if (light > 0.35f && light < 1.15f && off.r < 0.05f && off.g < 0.05f && off.b < 0.05f) ++hits;
  }
  return hits;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowedRun, ScreenshotWithoutFrameCountIsRefused) {
  World world;
  WindowedRun run;
  run.screenshot = "never.png";
  const std::atomic<bool> stop{false};
  EXPECT_THROW(run_windowed(world, run, stop), std::invalid_argument);
  EXPECT_EQ(world.clock().frame_count(), 0u);
}

TEST(WindowedRun, WithoutADisplayThrowsBeforeTheWorldSteps) {
  if (std::string why; display_available(why)) GTEST_SKIP() << "a display is available here";
  World world;
  auto& recorder = world.create("Recorder").add<Recorder>();
  WindowedRun run;
  run.frames = 3;
  const std::atomic<bool> stop{false};
  try {
    run_windowed(world, run, stop);
    FAIL() << "expected WindowError";
  } catch (const WindowError& e) {
    EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
  }
  EXPECT_EQ(world.clock().frame_count(), 0u);
  EXPECT_TRUE(recorder.events.empty());
}

// 30 counted frames in a 270x480 window, the last one saved to `png`.
void run_small_window(World& world, const std::filesystem::path& png) {
  WindowedRun run;
  run.width = 270;
  run.height = 480;
  run.frames = 30;
  run.screenshot = png;
  const std::atomic<bool> stop{false};
  run_windowed(world, run, stop);
}

// Runs inside Xvfb, started by the test below with the PNG's path in FIELDHOP_RENDER_PNG.
TEST(WindowedRenderInXvfb, DrawsTheFieldIntoAScreenshot) {
  const char* out = std::getenv("FIELDHOP_RENDER_PNG");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from WindowedRender.FieldUnderXvfb";
  World world;
  world.set_scene_builder(build_field);
  auto& recorder = world.create("Recorder").add<Recorder>();
  run_small_window(world, out);

  EXPECT_EQ(world.clock().frame_count(), 30u);
  ASSERT_GE(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[recorder.events.size() - 2], "pause");
  EXPECT_EQ(recorder.events.back(), "quit");

  const Picture picture = test::load_picture(out);
  ASSERT_EQ(picture.width, 270);
  ASSERT_EQ(picture.height, 480);
  const int pixels = picture.width * picture.height;
  EXPECT_GT(count_lit(picture, kGrass), pixels / 5) << "the ground is missing";
  EXPECT_GT(count_lit(picture, kStrawberry), pixels / 200) << "the strawberries are missing";
  EXPECT_EQ(count_lit(picture, kMagenta), 0) << "a hidden mesh or the shallower camera was drawn";
  // The top rows look over the horizon into the sky; the bottom rows are ground.
  EXPECT_GT(
      count_lit(Picture{picture.width, 1, {picture.rgb.begin(), picture.rgb.begin() + picture.width * 3}},
                kSkyColour),
      picture.width / 2);
}

// Pixels drawn in pure white: the HUD's labels (the 3D scene is lit and shaded, so never quite white).
int count_white(const Picture& picture) {
  int hits = 0;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    if (picture.rgb[i] >= 250 && picture.rgb[i + 1] >= 250 && picture.rgb[i + 2] >= 250) ++hits;
  return hits;
}

// The real game scene: its HUD's white labels are drawn over the field.
TEST(WindowedRenderInXvfb, DrawsTheGameHudOverTheField) {
  const char* out = std::getenv("FIELDHOP_RENDER_PNG");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from WindowedRender.FieldUnderXvfb";
  const std::string png = std::string(out) + ".hud.png";
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  world.set_scene_builder(app::build_game_scene);
  run_small_window(world, png);

  const Picture picture = test::load_picture(png);
  ASSERT_EQ(picture.width, 270);
  ASSERT_EQ(picture.height, 480);
  // The coin and gem counters sit in the top rows, over the field, where the scene has no white of its own.
  const int rows = picture.height / 10;
  const Picture top{
      picture.width,
      rows,
      {picture.rgb.begin(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(picture.width) * rows * 3}};
  const int white = count_white(top);
  EXPECT_GT(white, 40) << "no white HUD text in " << png;
}

// The rows from `from` to `to` (shares of the height) of `picture`.
Picture band_of(const Picture& picture, float from, float to) {
  const auto row = [&](float share) { return static_cast<std::ptrdiff_t>(share * picture.height); };
  const std::ptrdiff_t stride = picture.width * 3;
  return Picture{picture.width,
                 static_cast<int>(row(to) - row(from)),
                 {picture.rgb.begin() + row(from) * stride, picture.rgb.begin() + row(to) * stride}};
}

double mean_brightness(const Picture& picture) {
  double sum = 0.0;
  for (const unsigned char c : picture.rgb) sum += c;
  return picture.rgb.empty() ? 0.0 : sum / static_cast<double>(picture.rgb.size()) / 255.0;
}

// The player's pause in the real game: Escape dims the field under "PAUSED" and saves (the app pause),
// and a tap on the field resumes without reaching it.
TEST(WindowedRenderInXvfb, EscapesPauseDimsTheFieldUnderPausedUntilATap) {
  const char* out = std::getenv("FIELDHOP_RENDER_PNG");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from WindowedRender.FieldUnderXvfb";
  const std::string png = std::string(out) + ".paused.png";
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  world.set_scene_builder(app::build_game_scene);
  auto& recorder = world.create("Recorder").add<Recorder>();
  WindowedRun run;
  run.width = 270;
  run.height = 480;
  run.frames = 40;
  run.screenshot = png;
  run.screenshots_at = {20};
  run.taps = {{25, Vec2(135.0f, 300.0f)}};
  std::uint64_t frames = 0;
  bool paused_at_20 = false;
  run.on_frame = [&](const FrameTimes&) {
    if (++frames == 5) {
      SDL_Event escape{};
      escape.type = SDL_KEYDOWN;
      escape.key.keysym.sym = SDLK_ESCAPE;
      SDL_PushEvent(&escape);
    }
    if (frames == 20) paused_at_20 = world.service<InputTap>().paused();
  };
  const std::atomic<bool> stop{false};
  run_windowed(world, run, stop);

  EXPECT_TRUE(paused_at_20);
  EXPECT_FALSE(world.service<InputTap>().paused()) << "the tap did not resume";
  std::vector<std::string> pauses;
  std::copy_if(recorder.events.begin(), recorder.events.end(), std::back_inserter(pauses),
               [](const std::string& event) { return event != "frame"; });
  EXPECT_EQ(pauses, (std::vector<std::string>{"pause", "resume", "pause", "quit"}))
      << "Escape's pause, the tap's resume, then leaving";

  const Picture paused = test::load_picture(std::string(out) + ".paused-20.png");
  const Picture playing = test::load_picture(png);
  ASSERT_EQ(paused.width, 270);
  ASSERT_EQ(playing.width, 270);
  EXPECT_LT(mean_brightness(paused), 0.6 * mean_brightness(playing)) << "the field is not dimmed";
  // "PAUSED" is the only full white left on the dimmed screen, a little above the middle.
  EXPECT_GT(count_white(band_of(paused, 0.38f, 0.52f)), 100) << "no PAUSED over the field";
}

// A canvas over a black backdrop: a rounded button, and a label far too long for its box.
void build_ui(World& world) {
  Object& canvas = world.create("Canvas");
  canvas.add<Canvas>();
  const auto element = [&](const char* name, Vec2 size, Vec2 offset) -> Object& {
    Object& object = world.create(name, &canvas.transform());
    Rect& rect = object.add<Rect>();
    rect.size = size;
    rect.offset = offset;
    return object;
  };
  Object& backdrop = element("Backdrop", Vec2(0.0f), Vec2(0.0f));
  backdrop.get<Rect>()->anchor_min = Vec2(0.0f);
  backdrop.get<Rect>()->anchor_max = Vec2(1.0f);
  backdrop.add<Image>().colour = Colour(0.0f, 0.0f, 0.0f, 1.0f);
  Image& button = element("Button", Vec2(600.0f, 200.0f), Vec2(0.0f, 400.0f)).add<Image>();
  button.colour = Colour(0.25f, 0.7f, 0.3f, 1.0f);
  button.sprite = world.resources().load<Sprite>("Icons/Button");
  Label& label = element("Label", Vec2(300.0f, 100.0f), Vec2(0.0f, -300.0f)).add<Label>();
  label.text = "PRIVACY POLICY PRIVACY POLICY";
  label.font_size = 80.0f;
}

// The UI's look: a button's corners are cut round (the backdrop shows there), and a long line is set
// small enough to stay inside its box.
TEST(WindowedRenderInXvfb, RoundsButtonsAndFitsALongLabelInItsBox) {
  const char* out = std::getenv("FIELDHOP_RENDER_PNG");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from WindowedRender.FieldUnderXvfb";
  const std::string png = std::string(out) + ".ui.png";
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  world.set_scene_builder(build_ui);
  run_small_window(world, png);

  const Picture picture = test::load_picture(png);
  ASSERT_EQ(picture.width, 270);
  const auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    return glm::vec3(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]) / 255.0f;
  };
  // A quarter of the 1080 x 1920 canvas: the button spans x 60..210, y 115..165 of the window.
  EXPECT_LT(glm::length(at(61, 116)), 0.1f) << "the button's top left corner is square";
  EXPECT_GT(at(135, 140).g, 0.5f) << "the button's face";
  // The label's box spans x 97..173, y 302..328; its white text stays within it.
  int inside = 0, outside = 0;
  for (int y = 240; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const bool white = glm::all(glm::greaterThan(at(x, y), glm::vec3(0.95f)));
      const bool in_box = x >= 95 && x <= 175 && y >= 300 && y <= 330;
      (in_box ? inside : outside) += white ? 1 : 0;
    }
  EXPECT_GT(inside, 30) << "the label";
  EXPECT_EQ(outside, 0) << "the label runs out of its box";
}

TEST(WindowedRender, FieldUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("fieldhop-render-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto png = dir / "field.png";
  const auto log = dir / "run.log";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "FIELDHOP_RENDER_PNG='" + png.string() + "' " +
                              std::string(test::kOnVirtualScreen) + "'" + self +
                              "' --gtest_filter=WindowedRenderInXvfb.* >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = read_text(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 4 tests"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_regular_file(png)) << output;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fh
