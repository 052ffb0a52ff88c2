#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

namespace fh::app {
namespace {

// CLI11 reads unsigned values with strtoull, which turns "-1" into a huge number and lets an overflow
// through unchanged; from_chars refuses both, so a typo never quietly becomes a different run.
CLI::Validator whole_number(std::uint64_t least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error == std::errc::result_out_of_range) return "Value " + text + " is too large";
        if (error != std::errc{} || stop != end) return "Value " + text + " is not a whole number";
        if (value < least) return "Value " + text + " is less than " + std::to_string(least);
        return {};
      },
      "");
}

}  // namespace

std::variant<Options, int> parse_command_line(int argc, char** argv) {
  CLI::App cli("Fieldhop: drive the harvester, reap the fields, sell the crop, buy a bigger machine.",
               "fieldhop");
  cli.require_subcommand(0, 1);

  Options options;
  std::string data_dir;
  std::string assets = FIELDHOP_ASSETS_DIR;

  auto* headless =
      cli.add_flag("--headless", options.headless, "Run without a window (for now every run is headless)");
  auto* frames = cli.add_option("--frames", options.frames,
                                "Run N frames of 1/60 s as fast as possible, then exit; without it the game "
                                "runs in real time until Ctrl-C")
                     ->type_name("N")
                     ->check(whole_number(1));
  auto* data = cli.add_option("--data-dir", data_dir,
                              "Folder of the player's profile (prefs.sqlite3); made if missing. Default: the "
                              "per-user data folder")
                   ->type_name("DIR");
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
          ->check(CLI::NonNegativeNumber.description(""));
  auto* autoplay =
      cli.add_flag("--autoplay", options.autoplay,
                   "A bot plays the game through the joystick and the buttons, level after level, "
                   "printing its progress; exits 0 once it has completed --levels levels");
  auto* levels = cli.add_option("--levels", options.levels, "Levels the --autoplay bot plays. Default: 1")
                     ->type_name("N")
                     ->check(CLI::Range(1, 100000).description(""));
  levels->needs(autoplay);
  auto* fill = cli.add_option("--ad-fill-rate", options.ad_fill_rate,
                              "Share of ad loads the local ad network fills, 0 to 1. Default: 1")
                   ->type_name("RATE")
                   ->check(CLI::Range(0.0, 1.0).description(""));
  auto* latency = cli.add_option("--ad-load-latency", options.ad_load_latency,
                                 "Seconds of game time an ad load takes. Default: 0.5")
                      ->type_name("SECONDS")
                      ->check(CLI::NonNegativeNumber.description(""));
  auto* failures = cli.add_option("--ad-show-failure-rate", options.ad_show_failure_rate,
                                  "Share of ad shows that fail, 0 to 1. Default: 0")
                       ->type_name("RATE")
                       ->check(CLI::Range(0.0, 1.0).description(""));
  auto* asset_dir = cli.add_option("--assets", assets, "Folder of the game's asset files. Default: " + assets)
                        ->type_name("DIR")
                        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));

  auto* prefs = cli.add_subcommand(
      "prefs", "Print every stored preference, one per line in key order: key (as JSON), kind, value");
  prefs
      ->add_option("--data-dir", data_dir,
                   "Folder of the player's profile. Default: the per-user data folder")
      ->type_name("DIR");
  // The listing only reads the profile; a flag that steers play there is a mistake worth pointing out.
  for (CLI::Option* play_only :
       {headless, frames, seed, social_cover, autoplay, levels, fill, latency, failures, asset_dir})
    prefs->excludes(play_only);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  if (prefs->parsed()) options.command = Command::Prefs;
  if (data->count() > 0 || prefs->count("--data-dir") > 0) options.data_dir = data_dir;
  options.assets = assets;
  return options;
}

}  // namespace fh::app
