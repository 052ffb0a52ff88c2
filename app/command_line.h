#pragma once
// The command line: what a run of fieldhop was asked to do.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app.h"
#include "platform/screen.h"
#include "runtime/window/windowed.h"

namespace fh::app {

enum class Command { Play, Prefs, Report };

struct Options {
  Command command = Command::Play;
  /// No window was asked for. Without a display every run is headless anyway.
  bool headless = false;
  /// The window's size in screen points (--window WxH).
  int window_width = kPhoneWidth;
  int window_height = kPhoneHeight;
  /// --window gave a size: real-time play opens at it rather than where the window was last left.
  bool window_size_given = false;
  /// Where real-time play in a window keeps the window's place between runs (set by the play command,
  /// beside the profile); none keeps it nowhere.
  std::optional<std::filesystem::path> window_place;
  /// Where the picture of the last of --frames is saved as PNG; needs a window.
  std::optional<std::filesystem::path> screenshot;
  /// Earlier frames also saved beside `screenshot`, each as <stem>-<frame><extension>.
  std::vector<std::uint64_t> screenshots_at;
  /// Taps of the mouse in the window (--tap FRAME:X,Y): pressed before that frame at that window point,
  /// released before the next.
  std::vector<WindowTap> taps;
  /// Frames of 1/60 s to run before exiting; none runs in real time until Ctrl-C.
  std::optional<std::uint64_t> frames;
  /// The profile's folder; none means the platform's per-user data folder.
  std::optional<std::filesystem::path> data_dir;
  /// The world's random seed; none takes one from the clock.
  std::optional<std::uint64_t> seed;
  std::filesystem::path assets;
  /// A bot plays the game: `levels` levels end to end.
  bool autoplay = false;
  int levels = 1;
  /// The local ad network: share of loads that fill, seconds a load takes, share of shows that fail.
  double ad_fill_rate = 1.0;
  double ad_load_latency = 0.5;
  double ad_show_failure_rate = 0.0;
  /// Seconds of real time the social service covers the game right after it starts; 0 for never.
  double social_cover = 0.0;
  /// The app's store identifier and the privacy policy's address, for the settings screen.
  std::string package_id{Application::kDefaultPackageId};
  std::string privacy_policy{Application::kDefaultPrivacyPolicy};
  /// The frame-rate readouts stay out of sight.
  bool hide_fps = false;
  /// --record: where the run's recording is written as it goes.
  std::optional<std::filesystem::path> record;
  /// --frame-times: where each frame's cost is written at the end of the run (app/frame_times.h).
  std::optional<std::filesystem::path> frame_times;
  /// --replay: the recording to play back instead of a player or the bot.
  std::optional<std::filesystem::path> replay;
  /// Print the state hash every this many frames (0: only at the end of the run).
  std::uint64_t hash_every = 0;
  /// `report --out`: the HTML page to write; none prints the report as text.
  std::optional<std::filesystem::path> report_page;
};

/// The options, or the exit code when the command line settles the run by itself: --help (0), or a
/// mistake that has already been explained on standard error.
std::variant<Options, int> parse_command_line(int argc, char** argv);

}  // namespace fh::app
