// The load shows: the real game on the shipped assets, played by the bot and drawn by the real
// SceneRenderer under Xvfb, with the harvester's bin looked at on screen empty at the start, full before
// the sale and empty again once the load has been sold. Inside the bin's floor the empty bin is grey
// and the full one is the crops' colours.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_scene.h"
#include "game/harvester/collection_stack.h"
#include "game/harvester/harvester_manager.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "runtime/headless.h"
#include "runtime/window/scene_renderer.h"
#include "tests/runtime/gl_window.h"
#include "tests/runtime/rerun_under_xvfb.h"

namespace fh {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// The share of the pixels inside the bin's floor (its middle half each way, clear of the walls) that
// are of a crop's colour: well saturated, where the empty bin is grey.
float crop_share(World& world, const std::vector<std::uint8_t>& rgb) {
  const Transform& harvester = game::HarvesterManager::Instance()->transform();
  const Camera& camera = *Camera::main(world);
  // The bin's floor in the harvester's space: x -1.3..1.1, z -4..-1, at the floor's height.
  int left = kWidth, right = 0, top = kHeight, bottom = 0;
  for (const float x : {-0.7f, 0.5f}) {
    for (const float z : {-3.25f, -1.75f}) {
      const Vec3 at = camera.world_to_screen(harvester.transform_point({x, 1.6f, z}));
      left = std::min(left, static_cast<int>(at.x));
      right = std::max(right, static_cast<int>(at.x));
      // Screen y runs up from the bottom; the picture's rows run down from the top.
      top = std::min(top, kHeight - 1 - static_cast<int>(at.y));
      bottom = std::max(bottom, kHeight - 1 - static_cast<int>(at.y));
    }
  }
  left = std::clamp(left, 0, kWidth - 1), right = std::clamp(right, 0, kWidth - 1);
  top = std::clamp(top, 0, kHeight - 1), bottom = std::clamp(bottom, 0, kHeight - 1);
  int crop = 0, all = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3];
      const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
      crop += high - low > 64 ? 1 : 0;
      ++all;
    }
  }
  return all > 0 ? static_cast<float>(crop) / static_cast<float>(all) : 0.0f;
}

// Runs inside Xvfb, started by the test below with a folder for the pictures in FIELDHOP_BIN_DIR.
TEST(BinLoadInXvfb, TheBinShowsItsLoadUntilItIsSold) {
  const char* out = std::getenv("FIELDHOP_BIN_DIR");
  if (!out) GTEST_SKIP() << "runs under Xvfb only, from BinLoadRender.UnderXvfb";
  const std::filesystem::path dir(out);
  test::GlWindow window("Fieldhop bin", kWidth, kHeight);
  WorldConfig config = WorldConfig::with_assets(FIELDHOP_ASSETS_DIR);
  config.seed = 1;
  World world(std::move(config));
  world.set_scene_builder(app::build_game_scene);
  world.service<Screen>().set_size(kWidth, kHeight);
  SceneRenderer renderer(world);
  renderer.set_viewport(kWidth, kHeight);
  const auto shoot = [&](const std::string& name) {
    std::vector<std::uint8_t> rgb = read_back_buffer(kWidth, kHeight);
    stbi_write_png((dir / (name + ".png")).c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3);
    return crop_share(world, rgb);
  };
  const auto load = [] {
    return game::HarvesterManager::Instance()->object().get<game::CollectionStack>()->CurrentIndex() + 1;
  };

  for (int i = 0; i < 30; ++i) world.step(kCountedFrameSeconds);
  const float empty = shoot("empty");

  std::atomic<bool> done{false};
  std::ostringstream progress;
  app::Autoplay bot(world, 1, done, progress, false);
  // The bot harvests until the bin is full; the items land a moment after they are counted.
  int frames = 0;
  for (; frames < 3600 && load() < 20; ++frames) world.step(kCountedFrameSeconds);
  ASSERT_EQ(load(), 20) << "the bot did not fill the bin in " << frames << " frames";
  // On its way to sell, the last cut plants' bursts gone.
  for (int i = 0; i < 90; ++i) world.step(kCountedFrameSeconds);
  const float full = shoot("full");

  // Sold: counted off the stack, and every item has jumped out of the bin.
  const auto in_bin = [] {
    int items = 0;
    for (const Transform* item : game::HarvesterManager::Instance()->CollectedMaterialsParent->children())
      items += item->object().active_self() ? 1 : 0;
    return items;
  };
  for (; frames < 7200 && (load() > 0 || in_bin() > 0); ++frames) world.step(kCountedFrameSeconds);
  ASSERT_EQ(load(), 0) << "the load was never sold";
  ASSERT_EQ(in_bin(), 0);
  world.step(kCountedFrameSeconds);
  const float sold = shoot("sold");

  std::cout << "crop share in the bin: empty " << empty << ", full " << full << ", sold " << sold << '\n';
  EXPECT_LT(empty, 0.05f) << "an empty bin shows its grey floor";
  EXPECT_GT(full, 0.2f) << "a full bin shows its load over the floor";
  EXPECT_LT(sold, 0.05f) << "the sold items have left the bin";
}

TEST(BinLoadRender, UnderXvfb) {
  test::expect_passes_under_xvfb("BinLoadInXvfb.*", "FIELDHOP_BIN_DIR", "fieldhop-bin-");
}

}  // namespace
}  // namespace fh
