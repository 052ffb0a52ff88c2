#pragma once
// The headless frame-loop driver: the same World::step the window drives, with no window, for tests,
// benchmarks and servers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/world.h"

namespace fh {

/// Every counted frame is this long, so a run of N frames is the same game on every machine.
inline constexpr double kCountedFrameSeconds = 1.0 / 60.0;
/// A paced frame never steps more than this: a process that was suspended must not replay minutes.
inline constexpr double kMaxPacedFrameSeconds = 0.25;
/// The paced rate when the clock has no target frame rate.
inline constexpr int kDefaultFrameRate = 60;

/// The length of a paced frame: one over the clock's target frame rate, or kDefaultFrameRate without one.
/// Read every frame, because the game may change the rate while it runs.
std::chrono::steady_clock::duration frame_period(const Clock& clock);

struct HeadlessRun {
  /// Frames of kCountedFrameSeconds each, run as fast as possible. Without a count the run is paced in
  /// real time at the clock's target frame rate until stopped.
  std::optional<std::uint64_t> frames;
  /// Told after every frame the seconds of wall time its step took, the pacing wait left out.
  std::function<void(double)> on_frame = {};
};

/// Steps `world` as `run` says, then delivers app_pause(true) and app_quit(), as a phone does when the
/// player leaves. Nothing is drawn, so the world is told so (StaticBatches::set_drawn) and builds nothing
/// for drawing. Raising `stop` (from a signal handler, another thread or a behaviour) ends either kind
/// of run before its next frame.
void run_headless(World& world, const HeadlessRun& run, const std::atomic<bool>& stop);

/// A replay's run: `next_frame` is asked before every frame for its length in seconds, and the run ends
/// (unpaced, leaving as above) when it gives none or `stop` is raised.
void run_headless(World& world, const std::function<std::optional<double>()>& next_frame,
                  const std::atomic<bool>& stop);

}  // namespace fh
