#include "app/play_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "app/asset_dir.h"
#include "app/autoplay.h"
#include "app/autoplay_summary.h"
#include "app/checkpoints.h"
#include "app/data_dir.h"
#include "app/fnv.h"
#include "app/game_setup.h"
#include "app/recorder.h"
#include "app/state_hash.h"
#include "app/stop_signals.h"
#include "app/window_command.h"
#include "app/window_place.h"
#include "platform/log.h"
#include "platform/world.h"
#include "runtime/headless.h"
#include "runtime/window/windowed.h"

namespace fh::app {
namespace {

// A recording keeps a state hash this often when not told otherwise: five seconds of play, so a replay
// that drifts is caught within five seconds of it, at a cost per frame lost in the noise (bench/README).
constexpr std::uint64_t kRecordedHashEvery = 300;

std::uint64_t seed_for(const Options& options) {
  if (options.seed) {
    log::info("random seed " + std::to_string(*options.seed));
    return *options.seed;
  }
  const auto seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  log::info("random seed " + std::to_string(seed) + " from the clock; --seed " + std::to_string(seed) +
            " repeats this run");
  return seed;
}

// In a window unless told not to or there is no display; then headless, counting `headless_frames`.
void drive(World& world, const Options& options, std::optional<std::uint64_t> frames,
           std::optional<std::uint64_t> headless_frames) {
  if (!options.headless && play_in_window(world, options, frames, stop_requested())) return;
  run_headless(world, HeadlessRun{headless_frames}, stop_requested());
}

// The bot plays in frames of 1/60 s until it is done or gives up: in a window in real time, so it can be
// watched, unless a frame count asks for speed; headless as fast as the machine allows.
int autoplay(World& world, const Options& options) {
  Autoplay bot(world, options.levels, stop_requested(), std::cerr, isatty(STDERR_FILENO) != 0);
  drive(world, options, options.frames,
        options.frames ? *options.frames : std::numeric_limits<std::uint64_t>::max());
  const AutoplayReport& report = bot.report();
  print_summary(world, report, std::cout);
  if (!report.failure.empty()) {
    std::cerr << "fieldhop: autoplay: " << report.failure << '\n';
    return 1;
  }
  if (report.levels_completed < options.levels) {
    std::cerr << "fieldhop: autoplay: stopped after " << report.levels_completed << " of " << options.levels
              << " levels\n";
    return 1;
  }
  return 0;
}

int run(World& world, const Options& options) {
  if (options.autoplay) return autoplay(world, options);
  // The plain start command with nowhere to show a window: let the bot play, so there is a game to see.
  if (!options.headless && !options.frames && !options.screenshot) {
    if (std::string why; !display_available(why)) {
      std::cerr << "fieldhop: no display (" << why << "): the autoplay bot plays three levels headless\n";
      Options bot = options;
      bot.autoplay = true;
      bot.headless = true;
      bot.levels = 3;
      return autoplay(world, bot);
    }
  }
  if (!options.frames) log::info("running in real time; Ctrl-C stops");
  drive(world, options, options.frames, options.frames);
  return 0;
}

}  // namespace

void print_end_hash(World& world, std::uint64_t hash, std::ostream& out) {
  out << "state hash at the end, after frame " << world.clock().frame_count() << ": " << hash_text(hash)
      << '\n';
}

int play(const Options& options, const std::filesystem::path& data_dir) {
  const GameSetup setup = setup_from(options, seed_for(options));
  make_data_dir(data_dir);
  auto prefs = PrefStore::open(prefs_file(data_dir));
  ReplayHeader header;
  if (options.record) {
    header.setup = setup;
    header.assets = asset_set_hash(options.assets);
    header.profile = prefs->entries();
    header.hash_every = options.hash_every > 0 ? options.hash_every : kRecordedHashEvery;
  }
  const auto world = start_world(setup, options.assets, std::move(prefs), data_dir, std::cerr);
  if (!world) return 1;
  std::optional<Recorder> recorder;
  if (options.record) recorder.emplace(*world, *options.record, header);
  Checkpoints checkpoints(*world, options.record ? header.hash_every : options.hash_every,
                          options.hash_every > 0 ? &std::cout : nullptr, [&](std::uint64_t hash) {
                            if (recorder) recorder->checkpoint(hash);
                          });

  stop_on_signals();
  Options played = options;
  played.window_place = window_place_file(data_dir);
  const int code = run(*world, played);
  const std::uint64_t hash = state_hash(*world);
  print_end_hash(*world, hash, std::cout);
  if (recorder) {
    recorder->finish(hash);
    log::info("recorded " + std::to_string(world->clock().frame_count()) + " frames to " +
              options.record->string());
  }
  return code;
}

}  // namespace fh::app
