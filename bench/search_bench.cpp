// What the engine's searches cost: a component lookup by class on objects like the game's, and a frame
// of the autoplay bot (which looks for its next plant every frame) on fields of 1, 10 and 100 times the
// shipped plants, made by tools/make_assets.py into a temporary folder for the run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/autoplay.h"
#include "app/game_scene.h"
#include "bench/scaled_assets.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

fh::bench::ScaledAssets scaled_assets("search-bench");

// Objects as the game's are: a plant (a trigger sphere and its mesh), a button (a rectangle, an image,
// a label and the button), and a harvester's root (a body, a box, a mesh and a few behaviours).
struct Shelf {
  fh::World world;
  fh::Object& plant = world.create("Plant");
  fh::Object& button = world.create("Button");
  fh::Object& harvester = world.create("Harvester");
  Shelf() {
    plant.add<fh::MeshRenderer>();
    plant.add<fh::SphereCollider>().is_trigger = true;
    button.add<fh::Rect>();
    button.add<fh::Image>();
    button.add<fh::Label>();
    button.add<fh::Button>();
    harvester.add<fh::RigidBody>().set_kinematic(true);
    harvester.add<fh::BoxCollider>();
    harvester.add<fh::MeshRenderer>();
    harvester.add<fh::Animator>();
    harvester.add<fh::Camera>();
  }
};

// Each iteration is one lookup; the argument picks which.
void BM_GetComponent(benchmark::State& state) {
  Shelf shelf;
  const auto lookup = [&]() -> const void* {
    switch (state.range(0)) {
      case 0:  // the bot's check of a plant: its sphere, second of two
        return shelf.plant.get<fh::SphereCollider>();
      case 1:  // a base class: the harvester's collider, a box
        return shelf.harvester.get<fh::Collider>();
      case 2:  // the last of four
        return shelf.button.get<fh::Button>();
      default:  // none there: past all five
        return shelf.harvester.get<fh::Canvas>();
    }
  };
  for (auto _ : state) benchmark::DoNotOptimize(lookup());
}
BENCHMARK(BM_GetComponent)->ArgName("case")->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

// The bot on a field of `plants` times the shipped plants, each iteration one frame: range(1) 0 is its
// first 12,000 frames (a few levels, level changes included), 1 the frames of harvesting and selling on
// the first field only, after the second that builds it.
void BM_BotFrame(benchmark::State& state) {
  const fs::path assets = scaled_assets.folder(static_cast<int>(state.range(0)));
  if (assets.empty()) {
    state.SkipWithError("tools/make_assets.py failed");
    return;
  }
  fh::WorldConfig config = fh::WorldConfig::with_assets(assets);
  config.seed = 1;
  fh::World world(std::move(config));
  world.set_scene_builder(fh::app::build_game_scene);
  std::atomic<bool> done{false};
  std::ostringstream progress;
  fh::app::Autoplay bot(world, 1000000, done, progress, false);
  if (state.range(1) == 1)
    for (int i = 0; i < 60; ++i) world.step(1.0 / 60);
  for (auto _ : state) world.step(1.0 / 60);
  state.counters["levels"] = bot.report().levels_completed;
}
BENCHMARK(BM_BotFrame)
    ->ArgNames({"plants", "first_field"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Iterations(12000)
    ->Unit(benchmark::kMicrosecond);
// The bot takes 460 frames or more over the first level (at 100x; 1,000 at 1x).
BENCHMARK(BM_BotFrame)
    ->ArgNames({"plants", "first_field"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Iterations(360)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
