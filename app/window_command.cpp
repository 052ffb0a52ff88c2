#include "app/window_command.h"

#include <stdexcept>
#include <string>

#include "app/window_place.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/world.h"
#include "runtime/window/windowed.h"

namespace fh::app {

bool play_in_window(World& world, const Options& options, std::optional<std::uint64_t> frames,
                    const std::atomic<bool>& stop, std::function<std::optional<double>()> next_frame,
                    std::function<int()> finish, std::function<void(double)> on_frame) {
  WindowedRun run;
  run.width = options.window_width;
  run.height = options.window_height;
  run.frames = frames;
  run.screenshot = options.screenshot;
  run.screenshots_at = options.screenshots_at;
  run.taps = options.taps;
  run.next_frame = std::move(next_frame);
  run.finish = std::move(finish);
  if (on_frame)
    run.on_frame = [on_frame = std::move(on_frame)](const FrameTimes& times) {
      on_frame(times.frame - times.wait);
    };
  // A player who turns to another window finds the game paused on coming back; the bot plays on.
  run.pause_on_focus_loss = !options.autoplay && !frames && !run.next_frame;
  // Real-time play opens where the player last left the window and keeps where it is left; counted runs
  // and replays open as asked, the same on every machine.
  if (options.window_place && !frames && !run.next_frame) {
    const std::filesystem::path file = *options.window_place;
    if (!options.window_size_given) run.place = read_window_place(file);
    run.on_leave = [file](const WindowPlace& place) { write_window_place(file, place); };
  }
  try {
    std::string why;
    if (!display_available(why)) throw WindowError("no display: " + why);
    world.service<Audio>().open_device();
    run_windowed(world, run, stop);
    return true;
  } catch (const WindowError& e) {
    // A screenshot is the whole point of such a run: without a window it fails rather than quietly
    // running headless.
    if (options.screenshot)
      throw std::runtime_error(std::string(e.what()) + "; cannot take the --screenshot");
    const std::string what = e.what();
    log::info((what.starts_with("no display") ? what : "no display: " + what) + "; running headless");
    world.service<Audio>().use_null_device();
    return false;
  }
}

}  // namespace fh::app
