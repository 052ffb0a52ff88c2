// Heap allocations per frame of the real game, headless: counted by replacing the global allocator in
// this program only. Standing still, while the bot plays (frames that change level apart), the frames
// that change level, and the bot's play again while --record writes it down. A plain program rather than a
// Google Benchmark: it counts, it does not time.
//
//   build/bench/alloc_bench [frames]

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/checkpoints.h"
#include "app/recorder.h"
#include "bench/game_world.h"
#include "platform/analytics.h"
#include "platform/scene.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using fh::bench::game_world;

std::size_t level_starts(fh::World& world) {
  return world.service<fh::AnalyticsLog>().count("publisher", "level_start");
}

struct Counts {
  std::vector<std::uint64_t> frames;
  void print(const char* what) const {
    if (frames.empty()) return;
    std::vector<std::uint64_t> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (const std::uint64_t n : frames) total += static_cast<double>(n);
    std::printf("%-32s frames %6zu  mean %8.2f  median %6llu  max %8llu\n", what, frames.size(),
                total / static_cast<double>(frames.size()),
                static_cast<unsigned long long>(sorted[sorted.size() / 2]),
                static_cast<unsigned long long>(sorted.back()));
  }
};

std::uint64_t counted_step(fh::World& world) {
  const std::uint64_t before = allocations.load();
  world.step(1.0 / 60);
  return allocations.load() - before;
}

// The bot's frames after 120 of settling, those that start a level apart.
void bot_plays(fh::World& world, int frames, Counts& playing, Counts& changing) {
  std::atomic<bool> done{false};
  std::ostringstream progress;
  fh::app::Autoplay bot(world, 1000000, done, progress, false);
  for (int i = 0; i < 120; ++i) world.step(1.0 / 60);
  for (int i = 0; i < frames && !done.load(); ++i) {
    const std::size_t starts = level_starts(world);
    const std::uint64_t n = counted_step(world);
    (level_starts(world) != starts ? changing : playing).frames.push_back(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 7200;

  Counts still;
  {
    auto world = game_world();
    for (int i = 0; i < 120; ++i) world->step(1.0 / 60);  // the first frames build and settle the scene
    for (int i = 0; i < frames / 4; ++i) still.frames.push_back(counted_step(*world));
  }

  Counts playing, changing;
  {
    auto world = game_world();
    bot_plays(*world, frames, playing, changing);
  }

  Counts recorded;
  {
    auto world = game_world();
    const auto file = std::filesystem::temp_directory_path() / "fieldhop-alloc-bench.fhr";
    fh::app::ReplayHeader header;
    header.hash_every = 300;
    fh::app::Recorder recorder(*world, file, header);
    fh::app::Checkpoints checkpoints(*world, header.hash_every, nullptr,
                                     [&](std::uint64_t hash) { recorder.checkpoint(hash); });
    Counts starting;
    bot_plays(*world, frames, recorded, starting);
    recorder.finish(0);
    std::filesystem::remove(file);
  }

  std::printf("heap allocations per frame of the game scene, headless, frames of 1/60 s\n");
  still.print("standing still");
  playing.print("while the bot plays");
  changing.print("frames that start a level");
  recorded.print("while the bot plays, recorded");
  return 0;
}
