#include "app/play_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app/asset_dir.h"
#include "app/autoplay.h"
#include "app/autoplay_summary.h"
#include "app/checkpoints.h"
#include "app/data_dir.h"
#include "app/fnv.h"
#include "app/frame_times.h"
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

// One play, from the world made to the end hash printed. It lives on the heap, held by the run's end
// (`finish` below): a window that cannot block (the browser's) returns to the page between frames, and
// this call's stack is gone by the time its last frame ends the run.
struct Session {
  Options options;
  std::unique_ptr<World> world;
  ReplayHeader header;
  std::optional<Recorder> recorder;
  std::optional<Checkpoints> checkpoints;
  std::optional<Autoplay> bot;
  std::optional<FrameTimesFile> frame_times;
};
using Finish = std::function<int()>;

// In a window unless told not to or there is no display; then headless, counting `headless_frames`.
// `finish` is what follows the run, and gives the exit code: called here once the driver returns, or by
// the window's last frame where the driver cannot return.
int drive(Session& session, std::optional<std::uint64_t> frames, std::optional<std::uint64_t> headless_frames,
          const Finish& finish) {
  World& world = *session.world;
  std::function<void(double)> timed;
  if (session.frame_times) timed = [&file = *session.frame_times](double seconds) { file.frame(seconds); };
  if (session.options.headless ||
      !play_in_window(world, session.options, frames, stop_requested(), {}, finish, timed))
    run_headless(world, HeadlessRun{headless_frames, timed}, stop_requested());
  return finish();
}

// The bot plays in frames of 1/60 s until it is done or gives up: in a window in real time, so it can be
// watched, unless a frame count asks for speed; headless as fast as the machine allows.
int autoplay(const std::shared_ptr<Session>& session, const std::function<int(int)>& then) {
  const Options& options = session->options;
  session->bot.emplace(*session->world, options.levels, stop_requested(), std::cerr,
                       isatty(STDERR_FILENO) != 0);
  return drive(*session, options.frames,
               options.frames ? *options.frames : std::numeric_limits<std::uint64_t>::max(), [session, then] {
                 const Options& played = session->options;
                 const AutoplayReport& report = session->bot->report();
                 print_summary(*session->world, report, std::cout);
                 if (!report.failure.empty()) {
                   std::cerr << "fieldhop: autoplay: " << report.failure << '\n';
                   return then(1);
                 }
                 if (report.levels_completed < played.levels) {
                   std::cerr << "fieldhop: autoplay: stopped after " << report.levels_completed << " of "
                             << played.levels << " levels\n";
                   return then(1);
                 }
                 return then(0);
               });
}

int run(const std::shared_ptr<Session>& session, const std::function<int(int)>& then) {
  Options& options = session->options;
  if (options.autoplay) return autoplay(session, then);
  // The plain start command with nowhere to show a window: let the bot play, so there is a game to see.
  if (!options.headless && !options.frames && !options.screenshot) {
    if (std::string why; !display_available(why)) {
      std::cerr << "fieldhop: no display (" << why << "): the autoplay bot plays three levels headless\n";
      options.autoplay = true;
      options.headless = true;
      options.levels = 3;
      return autoplay(session, then);
    }
  }
  if (!options.frames) log::info("running in real time; Ctrl-C stops");
  return drive(*session, options.frames, options.frames, [then] { return then(0); });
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
  const auto session = std::make_shared<Session>();
  session->options = options;
  session->options.window_place = window_place_file(data_dir);
  ReplayHeader& header = session->header;
  if (options.record) {
    header.setup = setup;
    header.assets = asset_set_hash(options.assets);
    header.profile = prefs->entries();
    header.hash_every = options.hash_every > 0 ? options.hash_every : kRecordedHashEvery;
  }
  session->world = start_world(setup, options.assets, std::move(prefs), data_dir, std::cerr);
  if (!session->world) return 1;
  World& world = *session->world;
  if (options.record) session->recorder.emplace(world, *options.record, header);
  if (options.frame_times) session->frame_times.emplace(*options.frame_times);
  Session* const held = session.get();
  session->checkpoints.emplace(world, options.record ? header.hash_every : options.hash_every,
                               options.hash_every > 0 ? &std::cout : nullptr, [held](std::uint64_t hash) {
                                 if (held->recorder) held->recorder->checkpoint(hash);
                               });

  stop_on_signals();
  return run(session, [session](int code) {
    World& played = *session->world;
    const std::uint64_t hash = state_hash(played);
    print_end_hash(played, hash, std::cout);
    if (session->recorder) {
      session->recorder->finish(hash);
      log::info("recorded " + std::to_string(played.clock().frame_count()) + " frames to " +
                session->options.record->string());
    }
    if (session->frame_times) {
      if (const std::string trouble = session->frame_times->write(); !trouble.empty()) {
        std::cerr << "fieldhop: --frame-times: " << trouble << '\n';
        return code != 0 ? code : 1;
      }
    }
    return code;
  });
}

}  // namespace fh::app
