// What a frame of the real game costs, headless: the game scene on the shipped assets, standing still
// and while the autoplay bot drives, cuts and sells; what building the scene costs, and a launch.

#include <benchmark/benchmark.h>

#include <atomic>
#include <sstream>

#include "app/autoplay.h"
#include "bench/game_world.h"
#include "platform/scene.h"

namespace {

using fh::bench::game_world;

void BM_GameFrameStandingStill(benchmark::State& state) {
  auto world = game_world();
  for (int i = 0; i < 120; ++i) world->step(1.0 / 60);
  for (auto _ : state) world->step(1.0 / 60);
}
BENCHMARK(BM_GameFrameStandingStill)->Unit(benchmark::kMicrosecond);

// The bot plays; each iteration is one frame of harvesting, selling or riding the deck.
void BM_GameFrameWhilePlaying(benchmark::State& state) {
  auto world = game_world();
  std::atomic<bool> done{false};
  std::ostringstream progress;
  fh::app::Autoplay bot(*world, 1000000, done, progress, false);
  for (auto _ : state) world->step(1.0 / 60);
  state.counters["game_seconds"] = world->clock().time();
}
BENCHMARK(BM_GameFrameWhilePlaying)->Unit(benchmark::kMicrosecond);

void BM_BuildGameScene(benchmark::State& state) {
  for (auto _ : state) {
    auto world = game_world();
    world->step(1.0 / 60);
    benchmark::DoNotOptimize(world->object_count());
  }
}
BENCHMARK(BM_BuildGameScene)->Unit(benchmark::kMillisecond);

// What a launch does before the player sees anything, in the order the game does it: read and check every
// asset file, then build the scene and run its first frame. Each part on its own, and the two together.
void BM_CheckEveryAsset(benchmark::State& state) {
  for (auto _ : state) {
    fh::World world(fh::WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
    benchmark::DoNotOptimize(world.resources().check_all().size());
  }
}
BENCHMARK(BM_CheckEveryAsset)->Unit(benchmark::kMillisecond);

void BM_LaunchToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    auto world = game_world();
    benchmark::DoNotOptimize(world->resources().check_all().size());
    world->step(1.0 / 60);
    benchmark::DoNotOptimize(world->object_count());
  }
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
