#include "runtime/headless.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/render.h"

namespace fh {
namespace {

using Steady = std::chrono::steady_clock;

double seconds_since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

void run_counted(World& world, const HeadlessRun& run, const std::atomic<bool>& stop) {
  for (std::uint64_t i = 0; i < *run.frames && !stop.load(); ++i) {
    const auto start = Steady::now();
    world.step(kCountedFrameSeconds);
    if (run.on_frame) run.on_frame(seconds_since(start));
  }
}

// Each frame steps the real time since the previous one. The rate is read every frame because the game
// may change it while it runs.
void run_paced(World& world, const HeadlessRun& run, const std::atomic<bool>& stop) {
  auto last = Steady::now();
  while (!stop.load()) {
    std::this_thread::sleep_until(last + frame_period(world.clock()));
    const auto now = Steady::now();
    world.step(Clock::whole_ticks(
        std::min(std::chrono::duration<double>(now - last).count(), kMaxPacedFrameSeconds)));
    last = now;
    if (run.on_frame) run.on_frame(seconds_since(now));
  }
}

// Nothing is drawn here: the field's batches are never combined, nor their triangles written.
void draw_nothing(World& world) {
  world.service<StaticBatches>().set_drawn(false);
}

// Leaving is a real exit, so the game gets its chance to save exactly as on a phone.
void leave(World& world) {
  world.app_pause(true);
  world.app_quit();
}

}  // namespace

Steady::duration frame_period(const Clock& clock) {
  const int rate = clock.target_frame_rate() > 0 ? clock.target_frame_rate() : kDefaultFrameRate;
  return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / rate));
}

void run_headless(World& world, const HeadlessRun& run, const std::atomic<bool>& stop) {
  draw_nothing(world);
  if (run.frames)
    run_counted(world, run, stop);
  else
    run_paced(world, run, stop);
  leave(world);
}

void run_headless(World& world, const std::function<std::optional<double>()>& next_frame,
                  const std::atomic<bool>& stop) {
  draw_nothing(world);
  std::optional<double> length;
  while (!stop.load() && (length = next_frame())) world.step(*length);
  leave(world);
}

}  // namespace fh
