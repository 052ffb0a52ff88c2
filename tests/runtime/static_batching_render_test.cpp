// Static batching draws the same picture as drawing every plant as an instance: the real game on the
// shipped assets and on a copy of them without StaticBatchingOnEnable, rendered under Xvfb by the real
// SceneRenderer at the same frames of the same seeded game, compared pixel by pixel. The frames are the
// first level as it opens, the bot's harvest under way (cut plants gone from the batches) and the second
// field (the first one's batches gone with it, the new field's made where it stands).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_scene.h"
#include "platform/render.h"
#include "platform/render/meshes.h"
#include "platform/scene.h"
#include "runtime/headless.h"
#include "runtime/window/scene_renderer.h"
#include "tests/runtime/gl_window.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// How far apart the two pictures may be. A batch's corners are moved into world space on the CPU, an
// instance's on the GPU (view-projection times model, then the corner), so a driver may round a corner
// differently by a hair: a shade one or two levels off where a normal rounds the other way, and now and
// then a pixel on a silhouette, or where a plant sinks into the soil, flipping to its neighbour. So a
// channel may be kLevels off without the pixel counting, and one pixel in 10,000 (51 of this picture) may
// count; a plant left standing that was cut covers hundreds. Mesa's llvmpipe, here, matches exactly.
constexpr int kLevels = 2;
constexpr int kDifferingPixels = kWidth * kHeight / 10000;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped assets with every StaticBatchingOnEnable taken off; returns how many were taken off.
int copy_without_batching(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  int removed = 0;
  const auto strip = [&removed](auto& self, nlohmann::json& node) -> void {
    if (node.contains("components")) {
      auto& components = node["components"];
      const auto before = components.size();
      components.erase(std::remove_if(components.begin(), components.end(),
                                      [](const nlohmann::json& c) {
                                        return c.value("type", "") == "StaticBatchingOnEnable";
                                      }),
                       components.end());
      removed += static_cast<int>(before - components.size());
      if (components.empty()) node.erase("components");
    }
    if (node.contains("children"))
      for (auto& child : node["children"]) self(self, child);
  };
  for (const char* folder : {"Levels", "Fields"}) {
    for (const auto& entry : std::filesystem::directory_iterator(to / folder)) {
      if (entry.path().extension() != ".json") continue;
      nlohmann::json file = nlohmann::json::parse(read_text(entry.path()));
      strip(strip, file["template"]);
      std::ofstream(entry.path()) << file.dump(1) << '\n';
    }
  }
  return removed;
}

// Combined renderers still drawn whose objects have moved since they were combined, such as a plant
// leaning over as the cutter takes it: the batch shows it where it stood, the instanced way where it is.
int moved_since_combined(World& world) {
  int moved = 0;
  for (const auto& batch : world.service<StaticBatches>().batches()) {
    const render::IndexedMesh& mesh = render::mesh_indexed(render::mesh_kind(batch->mesh()));
    const StaticBatch::Geometry geometry = batch->geometry();
    for (const StaticBatch::Member& member : batch->members()) {
      if (!member.drawn || !member.renderer) continue;
      for (std::uint32_t k = 0; k < 3; ++k) {
        const Vec3 now =
            member.renderer->transform().transform_point(mesh.vertices[mesh.indices[k]].position);
        const Vec3 then = geometry.vertices[geometry.indices[member.first + k]].position;
        if (glm::distance(now, then) > 1e-4f) {
          ++moved;
          break;
        }
      }
    }
  }
  return moved;
}

struct Shot {
  std::vector<std::uint8_t> rgb;
  int frames = 0;
  int draw_calls = 0;
  int instances = 0;
  int batched = 0;
  int batches = 0;
  int plants_cut = 0;  // combined renderers no longer drawn
  std::string field;   // the name of the batches' root
};

// The game on `assets`, seed 1, stepped headless for `frames` frames (the bot playing when asked), then
// one more frame drawn by the scene renderer. With `settle`, it steps on until no combined plant is
// mid-lean, so both pictures show plants where the batch has them.
Shot shoot(const std::filesystem::path& assets, int frames, bool bot, bool settle) {
  WorldConfig config = WorldConfig::with_assets(assets);
  config.seed = 1;
  World world(std::move(config));
  world.set_scene_builder(app::build_game_scene);
  world.service<Screen>().set_size(kWidth, kHeight);
  std::atomic<bool> done{false};
  std::ostringstream progress;
  std::optional<app::Autoplay> player;
  if (bot) player.emplace(world, 3, done, progress, false);

  Shot shot;
  for (; shot.frames < frames; ++shot.frames) world.step(kCountedFrameSeconds);
  for (int extra = 0; settle && extra < 600 && moved_since_combined(world) > 0; ++extra, ++shot.frames)
    world.step(kCountedFrameSeconds);

  SceneRenderer renderer(world);
  renderer.set_viewport(kWidth, kHeight);
  world.step(kCountedFrameSeconds);
  ++shot.frames;
  shot.rgb = read_back_buffer(kWidth, kHeight);
  shot.draw_calls = renderer.draw_calls();
  shot.instances = renderer.instances_drawn();
  shot.batched = renderer.batched_drawn();
  for (const auto& batch : world.service<StaticBatches>().batches()) {
    ++shot.batches;
    shot.field = batch->root() ? batch->root()->name() : "";
    for (const StaticBatch::Member& member : batch->members()) shot.plants_cut += member.drawn ? 0 : 1;
  }
  return shot;
}

struct Difference {
  int pixels = 0;  // pixels with a channel more than kLevels apart
  int worst = 0;   // the largest channel difference
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    int pixel = 0;
    for (std::size_t c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(int(a[i + c]) - int(b[i + c])));
    d.worst = std::max(d.worst, pixel);
    d.pixels += pixel > kLevels ? 1 : 0;
  }
  return d;
}

// Pixels of a crop's colour under some light.
int count_crop(const std::vector<std::uint8_t>& rgb, Colour colour) {
  const glm::vec3 c(colour);
  int hits = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const glm::vec3 p(rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f);
    const float light = glm::dot(p, c) / glm::dot(c, c);
    const glm::vec3 off = glm::abs(p - light * c);
    if (light > 0.35f && light < 1.15f && off.r < 0.05f && off.g < 0.05f && off.b < 0.05f) ++hits;
  }
  return hits;
}

void save(const std::filesystem::path& png, const std::vector<std::uint8_t>& rgb) {
  stbi_write_png(png.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3);
}

// Runs inside Xvfb, started by the test below with a folder for the pictures in FIELDHOP_BATCHING_DIR.
TEST(StaticBatchingInXvfb, BatchedAndUnbatchedFieldsLookTheSame) {
  const char* out = std::getenv("FIELDHOP_BATCHING_DIR");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from StaticBatchingRender.UnderXvfb";
  const std::filesystem::path dir(out);
  const std::filesystem::path unbatched = dir / "assets-unbatched";
  ASSERT_EQ(copy_without_batching(FIELDHOP_ASSETS_DIR, unbatched), 3)
      << "three fields, which the levels name";
  test::GlWindow window("Fieldhop batching", kWidth, kHeight);

  struct Moment {
    std::string name;
    int frames;
    bool bot;
    int min_cut;        // combined plants no longer drawn, at least
    std::string field;  // the field whose batches are drawn
  };
  const std::vector<Moment> moments = {
      {"first-level", 60, false, 0, "Field"},
      {"harvest", 700, true, 5, "Field"},
      {"second-field", 1500, true, 1, "Farm 1"},
  };
  // The strawberry's colour, in sight on every frame picked here.
  const Colour strawberry{0.86f, 0.12f, 0.16f, 1.0f};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    const Shot batched = shoot(FIELDHOP_ASSETS_DIR, m.frames, m.bot, true);
    const Shot plain = shoot(unbatched, batched.frames - 1, m.bot, false);
    save(dir / (m.name + "-batched.png"), batched.rgb);
    save(dir / (m.name + "-unbatched.png"), plain.rgb);
    ASSERT_EQ(plain.frames, batched.frames);

    // The two really differ in how they draw: a batch per crop, the soil, the grass and the hedges, in
    // each square of the ground.
    EXPECT_GT(batched.batches, 7);
    EXPECT_EQ(batched.field, m.field);
    EXPECT_GT(batched.batched, 100);
    EXPECT_GE(batched.plants_cut, m.min_cut);
    EXPECT_EQ(plain.batches, 0);
    EXPECT_EQ(plain.batched, 0);
    EXPECT_EQ(plain.instances, batched.instances + batched.batched)
        << "every renderer a batch draws is an instance without batching";
    EXPECT_GT(count_crop(batched.rgb, strawberry), 200) << "the field is in view";

    const Difference d = compare(batched.rgb, plain.rgb);
    std::cout << m.name << ": frame " << batched.frames << ", draw calls " << batched.draw_calls
              << " batched / " << plain.draw_calls << " instanced, " << batched.plants_cut << " plants cut, "
              << d.pixels << " pixels differ (worst channel " << d.worst << ")\n";
    EXPECT_LE(d.pixels, kDifferingPixels) << "pictures kept in " << dir;
  }
}

// A new field far wider than the view, combined by squares of the ground: the first frame uploads and
// draws the squares in view and leaves the others waiting, which the next frames upload a few at a time,
// so no one frame writes the whole field; the first frame's picture is already the whole one. A batch
// larger than a frame's share goes too, in a frame of its own.
TEST(StaticBatchUploadsInXvfb, WhatComesIntoViewAtOnceAndTheRestOverTheNextFrames) {
  if (!std::getenv("FIELDHOP_UPLOADS_DIR"))
    GTEST_SKIP() << "runs under Xvfb only, from StaticBatchUploads.UnderXvfb";
  test::GlWindow window("Fieldhop batch uploads", kWidth, kHeight);
  World world;
  Object& eye = world.create("Camera");
  eye.transform().set_position({0.0f, 4.0f, 0.0f});
  eye.add<Camera>();
  Object& field = world.create("Field");
  Object& behind = world.create("Behind");
  behind.transform().set_position({0.0f, 0.0f, -100.0f});
  std::vector<Object*> plants, more;
  for (int x = -200; x < 200; ++x) {
    for (int z = 20; z < 30; ++z) {
      for (Object* root : {&field, &behind}) {
        Object& plant = world.create("Plant", &root->transform());
        // Behind, packed tight, so that its one batch lies wholly out of view.
        const float spread = root == &field ? 1.0f : 0.05f;
        plant.transform().set_local_position(spread *
                                             Vec3(static_cast<float>(x), 0.0f, static_cast<float>(z)));
        plant.set_static(true);
        plant.add<MeshRenderer>().mesh = "strawberry plant";
        (root == &field ? plants : more).push_back(&plant);
      }
    }
  }
  StaticBatches& batching = world.service<StaticBatches>();
  ASSERT_EQ(batching.combine(field, plants, 4.0f), 4000);
  ASSERT_EQ(batching.batches().size(), 100u * 3u) << "a hundred squares across, three deep";
  // And behind the eye a field as one batch, more than any frame's share of uploads.
  ASSERT_EQ(batching.combine(behind, more), 4000);
  const int batches = static_cast<int>(batching.batches().size());

  SceneRenderer renderer(world);
  renderer.set_viewport(kWidth, kHeight);
  world.step(kCountedFrameSeconds);
  const std::vector<std::uint8_t> first = read_back_buffer(kWidth, kHeight);
  EXPECT_GT(renderer.draw_calls(), 0);
  EXPECT_LT(renderer.draw_calls(), 20) << "only the squares in view are drawn";
  EXPECT_GT(renderer.batches_culled(), batches - 20) << "the rest are left out whole";
  int waiting = renderer.batches_waiting();
  EXPECT_GT(waiting, batches / 2) << "most of the field waits for later frames";

  int frames = 1;
  while (renderer.batches_waiting() > 0 && frames < 120) {
    world.step(kCountedFrameSeconds);
    ++frames;
    EXPECT_LT(renderer.batches_waiting(), waiting) << "every frame uploads some, frame " << frames;
    EXPECT_GT(waiting - renderer.batches_waiting(), 0);
    waiting = renderer.batches_waiting();
  }
  EXPECT_EQ(renderer.batches_waiting(), 0);
  EXPECT_GT(frames, 2) << "spread over frames";
  EXPECT_LT(frames, 60) << "well within the deck's ride";
  const Difference d = compare(first, read_back_buffer(kWidth, kHeight));
  EXPECT_EQ(d.pixels, 0) << "the first frame drew every square in view";
  EXPECT_EQ(d.worst, 0);
}

TEST(StaticBatchingRender, UnderXvfb) {
  test::expect_passes_under_xvfb("StaticBatchingInXvfb.*", "FIELDHOP_BATCHING_DIR", "fieldhop-batching-");
}

TEST(StaticBatchUploads, UnderXvfb) {
  test::expect_passes_under_xvfb("StaticBatchUploadsInXvfb.*", "FIELDHOP_UPLOADS_DIR", "fieldhop-uploads-");
}

}  // namespace
}  // namespace fh
