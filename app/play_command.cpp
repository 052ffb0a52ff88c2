#include "app/play_command.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "app/autoplay.h"
#include "app/autoplay_summary.h"
#include "app/data_dir.h"
#include "app/game_scene.h"
#include "app/window_command.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/social.h"
#include "platform/world.h"
#include "runtime/headless.h"
#include "runtime/window/windowed.h"

namespace fh::app {
namespace {

// Written from a signal handler, so it must not hide a lock.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> stop_requested{false};

extern "C" void request_stop(int) {
  stop_requested.store(true);
}

// The first Ctrl-C lets the game leave properly (pause and quit hooks, a last save); the handler then
// falls back to the default, so a second Ctrl-C ends a game that hangs.
void stop_on_signals() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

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

// In a window unless told not to or there is no display; then headless.
void drive(World& world, const Options& options, std::optional<std::uint64_t> frames) {
  if (!options.headless && play_in_window(world, options, frames, stop_requested)) return;
  run_headless(world, HeadlessRun{frames}, stop_requested);
}

// The bot plays as fast as the machine allows, in frames of 1/60 s, until it is done or gives up.
int autoplay(World& world, const Options& options) {
  Autoplay bot(world, options.levels, stop_requested, std::cerr, isatty(STDERR_FILENO) != 0);
  drive(world, options, options.frames ? *options.frames : std::numeric_limits<std::uint64_t>::max());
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

}  // namespace

int play(const Options& options, const std::filesystem::path& data_dir) {
  const std::uint64_t seed = seed_for(options);

  WorldConfig config;
  config.assets = options.assets;
  config.prefs = PrefStore::open(prefs_file(data_dir));
  config.seed = seed;
  config.data_dir = data_dir;
  World world(std::move(config));
  // Every file is read up front: a broken one stops us here, not in the middle of a level.
  if (const auto broken = world.resources().check_all(); !broken.empty()) {
    for (const std::string& error : broken) std::cerr << "fieldhop: broken asset: " << error << '\n';
    return 1;
  }
  world.set_scene_builder(options.hide_fps ? build_game_scene_without_readouts : build_game_scene);
  world.service<Social>().set_cover_after_init(options.social_cover);
  // Both were checked when the command line was read.
  world.service<Application>().set_package_id(options.package_id);
  world.service<Application>().set_privacy_policy(options.privacy_policy);
  AdNetworkSettings ads;
  ads.fill_rate = options.ad_fill_rate;
  ads.load_latency = options.ad_load_latency;
  ads.show_failure_rate = options.ad_show_failure_rate;
  ads.seed = seed;
  world.service<Ads>().configure(ads);

  stop_on_signals();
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
  drive(world, options, options.frames);
  return 0;
}

}  // namespace fh::app
