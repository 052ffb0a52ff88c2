/*
 * Turns argv into an Options value, or into an exit code when the run ends here, as after help, a
 * refused flag or the manual page. CLI11 validators test each given value's text during the parse;
 * rules between flags are checked right after it in the same try block, so both kinds of error
 * leave through cli.exit. Values that need converting, or whose presence matters, land in local
 * variables first and are copied into Options once everything has passed.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/asset_dir.h"
#include "app/manual_page.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace fh::app {
namespace {

// CLI11 reads unsigned values with strtoull, which turns "-1" into a huge number and lets an overflow
// through unchanged; from_chars refuses both, so a typo never quietly becomes a different run.
CLI::Validator whole_number(std::uint64_t least) {
  // CLI11 takes an empty string as acceptance and anything else as the error to show. The empty
  // second argument keeps the validator from adding a description of its own to the help.
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // Overflow is tested first so that a long run of digits is called too large rather than
        // not a number. The next test needs both halves: "12x" reads as 12 without an error, and
        // only the stop short of the end gives it away.
        if (error == std::errc::result_out_of_range) return "Value " + text + " is too large";
        if (error != std::errc{} || stop != end) return "Value " + text + " is not a whole number";
        if (value < least) return "Value " + text + " is less than " + std::to_string(least);
        return {};
      },
      "");
}

// "WxH" with both sides whole numbers from 1 to 16384; false for anything else.
bool parse_window_size(const std::string& text, int& width, int& height) {
  // For "540x960" the x is at index 3: the first number must end exactly there and the second must
  // use up the rest, so "540x", "x960" and "540x960x" all fail. The outputs may already be
  // overwritten when the result is false, so use them only after true.
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto [w_end, w_error] = std::from_chars(text.data(), text.data() + x, width);
  const auto [h_end, h_error] = std::from_chars(text.data() + x + 1, end, height);
  return w_error == std::errc{} && w_end == text.data() + x && h_error == std::errc{} && h_end == end &&
         width >= 1 && width <= 16384 && height >= 1 && height <= 16384;
}

// "FRAME:X,Y": a frame from 1 on, and a point of the window in whole points from its top left corner.
bool parse_tap(const std::string& text, WindowTap& tap) {
  const auto colon = text.find(':'), comma = text.find(',');
  // A comma before the colon is refused here, because the ranges below are cut at these two
  // positions and the one for X would otherwise run backwards.
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  int x = 0, y = 0;
  const auto [f_end, f_error] = std::from_chars(begin, begin + colon, tap.frame);
  const auto [x_end, x_error] = std::from_chars(begin + colon + 1, begin + comma, x);
  const auto [y_end, y_error] = std::from_chars(begin + comma + 1, end, y);
  // Each number must fill its range completely: "30:500,95" gives frame 30 and the point (500,
  // 95), while "30: 500,95" fails on the space. from_chars accepts a minus sign for the signed x
  // and y, hence the tests for negative values. tap.frame may have been written even when the
  // result is false.
  if (f_error != std::errc{} || f_end != begin + colon || x_error != std::errc{} || x_end != begin + comma ||
      y_error != std::errc{} || y_end != end || tap.frame < 1 || x < 0 || y < 0)
    return false;
  tap.point = Vec2(static_cast<float>(x), static_cast<float>(y));
  return true;
}

// Waits given on the command line (a cover, an ad's load) are at most an hour: more is a mistake.
constexpr double kMostSeconds = 3600.0;

// A number from `least` to `most`; NaN and the infinities are refused with the rest, so a typo never
// becomes a run that waits forever.
CLI::Validator number_between(double least, double most) {
  return CLI::Validator(
      [least, most](std::string& text) -> std::string {
        double value = 0.0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = read_number(text.data(), end, value);
        // The finite test has to come before the range test: NaN compares false with both bounds
        // and would pass it.
        if (error != std::errc{} || stop != end || !std::isfinite(value))
          return "Value " + text + " is not a number";
        // Both bounds are allowed values, so a rate of exactly 0 or 1 is accepted.
        if (value < least || value > most)
          return "Value " + text + " is not from " + CLI::detail::to_string(least) + " to " +
                 CLI::detail::to_string(most);
        return {};
      },
      "");
}

// A folder that holds the game's scene: anything else is not an asset set of ours.
std::string check_assets(std::string& text) {
  // The error_code overloads make a folder that cannot be examined an ordinary refusal with a
  // message, where the throwing ones would send a filesystem exception through the parse, past the
  // handler for CLI::ParseError.
  std::error_code error;
  const std::filesystem::path folder(text);
  if (!std::filesystem::is_directory(folder, error)) return "Directory does not exist: " + text;
  if (!std::filesystem::is_regular_file(folder / "Scenes" / "Game.json", error))
    return "Directory " + text + " holds no game scene (Scenes/Game.json)";
  return {};
}

// A recording or the frame times go to a file in a folder that exists, checked before the run makes
// anything.
std::string check_output_file(std::string& text) {
  std::error_code error;
  const std::filesystem::path file(text);
  if (file.empty() || std::filesystem::is_directory(file, error))
    return "Value " + text + " is not a file name";
  // A bare name such as "run.rec" has an empty parent path, which would fail the directory test,
  // so "." stands in for the current folder. For "out/run.rec" the folder tested is "out".
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error))
    return "Directory " + folder.string() + " does not exist";
  // A link, a device or a FIFO stays as it is: the file is made only as a file of its own.
  if (const auto trouble = why_not_writable(file)) return "Value " + *trouble;
  return {};
}

}  // namespace

std::variant<Options, int> parse_command_line(int argc, char** argv) {
  CLI::App cli("Fieldhop: drive the harvester, reap the fields, sell the crop, buy a bigger machine.",
               "fieldhop");
  // No subcommand or one: prefs and report cannot be asked for in the same run.
  cli.require_subcommand(0, 1);
  // The build's one version (the CMake project's), which the package and the manual page carry too.
  cli.set_version_flag("--version", "fieldhop " FIELDHOP_VERSION, "Print the game's version and exit");
  // The manual page is written from this table at build time; the flag is for that, so it stays unlisted.
  bool manual = false;
  cli.add_flag("--man", manual, "Print the manual page (roff) and exit")->group("");

  // CLI11 keeps references to the variables handed to add_option and add_flag and writes through
  // them in cli.parse, so they must live until then. A flag that is not given leaves its variable
  // alone, which is how the defaults in Options survive.
  Options options;
  std::string data_dir;
  // Looked up before the parse because the help of --assets quotes it. The validator runs on given
  // values, so this default does not go through check_assets; it may name a folder without a scene
  // when no candidate had one.
  std::string assets = default_assets_dir().string();

  auto* headless = cli.add_flag("--headless", options.headless,
                                "Run without a window (without a display every run is headless)");
  std::string window_size;
  // The value is optional. A bare --window raises the option's count but leaves window_size empty,
  // and the code after the parse tells the two cases apart by that.
  auto* window =
      cli.add_option("--window", window_size,
                     "Size of the window in screen points; with --replay, watch the replay in a window (of "
                     "this size, if given). Default: " +
                         std::to_string(kPhoneWidth) + "x" + std::to_string(kPhoneHeight))
          ->type_name("[WxH]")
          ->expected(0, 1)
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                // These numbers are thrown away. The validator judges the text, and the same
                // function reads it again into Options once the whole command line has been
                // accepted.
                int w = 0, h = 0;
                return parse_window_size(text, w, h) ? "" : "Value " + text + " is not WxH, e.g. 540x960";
              },
              ""));
  std::string screenshot;
  auto* shot =
      cli.add_option("--screenshot", screenshot,
                     "Save the window's picture after the last of --frames as a PNG FILE; needs a display")
          ->type_name("FILE");
  // The text is split at the commas before the check, so "10,20" gives two values and each must be
  // above zero by itself. The emptied description keeps the stock validator's wording out of the
  // help.
  auto* shots_at = cli.add_option("--screenshot-at", options.screenshots_at,
                                  "Also save the pictures of these earlier FRAMES (N,N,...) beside the "
                                  "--screenshot FILE, each as FILE's name with -N before its extension")
                       ->type_name("FRAMES")
                       ->delimiter(',')
                       ->check(CLI::PositiveNumber.description(""));
  std::vector<std::string> taps;
  auto* tap =
      cli.add_option("--tap", taps,
                     "Tap the window as a player would: press the mouse at point X,Y (window "
                     "points from the top left) before frame FRAME and let go before the next; "
                     "needs --frames and a window; may be given more than once")
          ->type_name("FRAME:X,Y")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                WindowTap parsed;
                return parse_tap(text, parsed) ? "" : "Value " + text + " is not FRAME:X,Y, e.g. 30:500,95";
              },
              ""));
  auto* frames =
      cli.add_option("--frames", options.frames,
                     "Run N frames of 1/60 s as fast as possible, headless or in a window, then exit; "
                     "without it the game runs in real time until Ctrl-C")
          ->type_name("N")
          ->check(whole_number(1));
  auto* data = cli.add_option("--data-dir", data_dir,
                              "Folder of the player's profile (prefs.sqlite3); made if missing. Default: the "
                              "per-user data folder")
                   ->type_name("DIR");
  // Zero is a valid seed, so the least value is 0; a minus sign or a number beyond 64 bits is
  // still refused.
  auto* seed =
      cli.add_option("--seed", options.seed,
                     "Seed of the game's random source, to repeat a run exactly. Default: taken from "
                     "the clock and logged")
          ->type_name("S")
          ->check(whole_number(0));
  auto* social_cover =
      cli.add_option("--social-cover", options.social_cover,
                     "Let the social service cover the game for SECONDS of real time once it has started, "
                     "as a login screen would; game time stands still meanwhile. Default: 0, never")
          ->type_name("SECONDS")
          ->check(number_between(0.0, kMostSeconds));
  auto* autoplay =
      cli.add_flag("--autoplay", options.autoplay,
                   "A bot plays the game through the joystick and the buttons, level after level (in a "
                   "window in real time unless --frames is given), "
                   "printing its progress; exits 0 once it has completed --levels levels");
  auto* levels = cli.add_option("--levels", options.levels, "Levels the --autoplay bot plays. Default: 1")
                     ->type_name("N")
                     ->check(CLI::Range(1, 100000).description(""));
  // CLI11 reports an error when --levels comes without --autoplay.
  levels->needs(autoplay);
  auto* fill = cli.add_option("--ad-fill-rate", options.ad_fill_rate,
                              "Share of ad loads the local ad network fills, 0 to 1. Default: 1")
                   ->type_name("RATE")
                   ->check(number_between(0.0, 1.0));
  auto* latency = cli.add_option("--ad-load-latency", options.ad_load_latency,
                                 "Seconds of game time an ad load takes. Default: 0.5")
                      ->type_name("SECONDS")
                      ->check(number_between(0.0, kMostSeconds));
  auto* failures = cli.add_option("--ad-show-failure-rate", options.ad_show_failure_rate,
                                  "Share of ad shows that fail, 0 to 1. Default: 0")
                       ->type_name("RATE")
                       ->check(number_between(0.0, 1.0));
  auto* package =
      cli.add_option("--package-id", options.package_id,
                     "The identifier the app stores know the game by; the settings' rate "
                     "control opens its store page. Default: " +
                         options.package_id)
          ->type_name("ID")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                return Application::valid_package_id(text)
                           ? ""
                           : "Value " + text + " is not a package identifier, e.g. com.example.game";
              },
              ""));
  auto* policy =
      cli.add_option("--privacy-policy", options.privacy_policy,
                     "Web address the settings' privacy control opens. Default: " + options.privacy_policy)
          ->type_name("URL")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                return Application::valid_web_address(text)
                           ? ""
                           : "Value " + text + " is not an http or https address";
              },
              ""));
  std::string record;
  // The validator runs during the parse, so a bad target stops the run before any Options are
  // returned. It does not create the file.
  auto* recording =
      cli.add_option("--record", record,
                     "Write what the game is given (the seed, the ad network's settings, the asset set's "
                     "hash, the starting profile, every frame's input and length) to FILE as the run goes, "
                     "for --replay; also keeps a state hash every 300 frames unless --hash-every says")
          ->type_name("FILE")
          ->check(CLI::Validator(check_output_file, ""));
  std::string replay;
  auto* replaying =
      cli.add_option("--replay", replay,
                     "Play back a recording made by --record, headless (or in a window with --window), in a "
                     "fresh temporary data folder unless --data-dir names a new one; checks the recorded "
                     "state hashes and says where the replay first differs")
          ->type_name("FILE");
  auto* hash_every =
      cli.add_option("--hash-every", options.hash_every,
                     "Print the game's state hash every N frames (a recording keeps them, a replay checks "
                     "them); every run prints it at its end")
          ->type_name("N")
          ->check(whole_number(1));
  std::string frame_times;
  auto* timing =
      cli.add_option(
             "--frame-times", frame_times,
             "For measuring: write one line per frame to FILE at the end of the run, \"FRAME WORK_MS "
             "CPU_MS WALL_MS\": the frame's number from 1, the milliseconds of wall time its work took "
             "(the wait for real time left out), and the milliseconds of the process's CPU time and of "
             "wall time since the frame before")
          ->type_name("FILE")
          ->check(CLI::Validator(check_output_file, ""));
  auto* hide_fps = cli.add_flag("--hide-fps", options.hide_fps, "Hide the frame-rate readouts");
  // The description is built here, while assets still holds the default; the parse may overwrite
  // the variable later, but not this text.
  auto* asset_dir = cli.add_option("--assets", assets, "Folder of the game's asset files. Default: " + assets)
                        ->type_name("DIR")
                        ->check(CLI::Validator(check_assets, ""));

  // The subcommands only read the profile; a flag that steers play there is a mistake worth pointing out.
  const std::array play_only{headless,     window,   shot,      shots_at,  tap,       frames,     seed,
                             social_cover, autoplay, levels,    fill,      latency,   failures,   package,
                             policy,       hide_fps, asset_dir, recording, replaying, hash_every, timing};
  // A replay is given all of these by its recording.
  const std::array replayed{frames,   seed,    social_cover, autoplay, levels,    fill, latency,
                            failures, package, policy,       hide_fps, recording, shot, tap};

  auto* prefs = cli.add_subcommand(
      "prefs", "Print every stored preference, one per line in key order: key (as JSON), kind, value");
  // Writes to the same string as the main --data-dir, so the folder can be named before or after
  // the subcommand. For that reason the main option is left out of play_only.
  prefs
      ->add_option("--data-dir", data_dir,
                   "Folder of the player's profile. Default: the per-user data folder")
      ->type_name("DIR");
  // Makes a line such as "--seed 5 prefs" an error instead of dropping the seed silently. A new
  // option that affects play belongs in play_only, or the subcommands will accept it without a
  // word.
  for (CLI::Option* option : play_only) prefs->excludes(option);

  auto* report = cli.add_subcommand(
      "report", "Print what the analytics journal says: sessions, the level funnel, ads, purchases");
  report
      ->add_option("--data-dir", data_dir,
                   "Folder of the player's profile and its journal. Default: the per-user data folder")
      ->type_name("DIR");
  std::string report_page;
  report
      ->add_option("--out", report_page,
                   "Write the report as one self-contained HTML page to FILE instead; its folder must exist")
      ->type_name("FILE.html");
  for (CLI::Option* option : play_only) report->excludes(option);

  try {
    cli.parse(argc, argv);
    // Checked here, not with excludes/needs, which would crowd the help of the flags they name.
    if (shot->count() > 0 && headless->count() > 0) throw CLI::ExcludesError("--screenshot", "--headless");
    // The picture is taken after the last of the counted frames, so without a count there is no
    // moment to take it.
    if (shot->count() > 0 && frames->count() == 0) throw CLI::RequiresError("--screenshot", "--frames");
    if (shots_at->count() > 0 && shot->count() == 0)
      throw CLI::RequiresError("--screenshot-at", "--screenshot");
    if (tap->count() > 0 && headless->count() > 0) throw CLI::ExcludesError("--tap", "--headless");
    if (tap->count() > 0 && frames->count() == 0) throw CLI::RequiresError("--tap", "--frames");
    // The error names the first offending option, so "--replay run.rec --seed 5" complains about
    // --seed. --screenshot-at is not in the list but is refused all the same, since it needs
    // --screenshot, which is. --window, --assets, --data-dir and --hash-every remain allowed with
    // a replay.
    if (replaying->count() > 0)
      for (CLI::Option* option : replayed)
        if (option->count() > 0) throw CLI::ExcludesError("--replay", option->get_name());
    // Frame times are for measuring play; a replay's frames run as the recording says.
    if (timing->count() > 0 && replaying->count() > 0) throw CLI::ExcludesError("--replay", "--frame-times");
  } catch (const CLI::ParseError& e) {
    // Requests for help or the version arrive here too, as CLI11 raises them as kinds of
    // ParseError. For those, exit prints the text and returns 0; for a real mistake it prints the
    // error and returns a non-zero code.
    return cli.exit(e);
  }
  // Handled after all options and subcommands are declared, since manual_page is given the whole
  // table. The new description must be set before that call to show up in the page.
  if (manual) {
    // The page describes the installed game, not the folder this binary happens to be built in.
    asset_dir->description(
        "Folder of the game's asset files. Default: the installed game's own, "
        "/usr/share/games/fieldhop");
    std::cout << manual_page(cli, FIELDHOP_VERSION);
    return 0;
  }

  if (prefs->parsed()) options.command = Command::Prefs;
  if (report->parsed()) options.command = Command::Report;
  // Three options share data_dir, so their counts, not the string, say whether a folder was named.
  // When none was, options.data_dir keeps its initial value.
  if (data->count() > 0 || prefs->count("--data-dir") > 0 || report->count("--data-dir") > 0)
    options.data_dir = data_dir;
  if (report->count("--out") > 0) options.report_page = report_page;
  // Copied without a count test, because assets holds the looked-up default when --assets is not
  // given.
  options.assets = assets;
  // With "--window 540x960" the width becomes 540, the height 960 and the size is marked as given.
  // With a bare --window the sizes in Options stay as they were. The result of the parse can be
  // ignored, as the validator has accepted this same text.
  if (window->count() > 0 && !window_size.empty()) {
    parse_window_size(window_size, options.window_width, options.window_height);
    options.window_size_given = true;
  }
  if (recording->count() > 0) options.record = record;
  if (timing->count() > 0) options.frame_times = frame_times;
  // A replay opens a window when --window is present, with or without a size, and is headless
  // otherwise.
  if (replaying->count() > 0) {
    options.replay = replay;
    options.headless = window->count() == 0;
  }
  if (shot->count() > 0) options.screenshot = screenshot;
  // Each tap is added first and then filled in place. The validator has already accepted every
  // text, so none is left half read. Taps keep the order of the command line and are not sorted by
  // frame.
  for (const std::string& text : taps) parse_tap(text, options.taps.emplace_back());
  return options;
}

}  // namespace fh::app
