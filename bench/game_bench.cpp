// What a frame of the real game costs, headless: the game scene on the shipped assets, standing still
// and while the autoplay bot drives, cuts and sells (and the same while --record writes it down); what a
// state hash, building the scene and a launch cost.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/autoplay.h"
#include "app/checkpoints.h"
#include "app/recorder.h"
#include "app/state_hash.h"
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

// The bot's first 20,000 frames (several levels), without (0) and with (1) a recording written as --record
// writes it: every frame's line, and a state hash every 300 frames. The same frames both ways, so the
// difference is the recording's.
void BM_GameFrameRecorded(benchmark::State& state) {
  auto world = game_world();
  const auto file = std::filesystem::temp_directory_path() / "fieldhop-game-bench.fhr";
  std::optional<fh::app::Recorder> recorder;
  std::optional<fh::app::Checkpoints> checkpoints;
  if (state.range(0) == 1) {
    fh::app::ReplayHeader header;
    header.hash_every = 300;
    recorder.emplace(*world, file, header);
    checkpoints.emplace(*world, header.hash_every, nullptr,
                        [&](std::uint64_t hash) { recorder->checkpoint(hash); });
  }
  std::atomic<bool> done{false};
  std::ostringstream progress;
  fh::app::Autoplay bot(*world, 1000000, done, progress, false);
  for (auto _ : state) world->step(1.0 / 60);
  state.counters["game_seconds"] = world->clock().time();
  if (recorder) {
    recorder->finish(0);
    std::filesystem::remove(file);
  }
}
BENCHMARK(BM_GameFrameRecorded)->Arg(0)->Arg(1)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// One state hash of the first level in play.
void BM_StateHash(benchmark::State& state) {
  auto world = game_world();
  for (int i = 0; i < 120; ++i) world->step(1.0 / 60);
  for (auto _ : state) benchmark::DoNotOptimize(fh::app::state_hash(*world));
  state.counters["objects"] = static_cast<double>(world->object_count());
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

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
