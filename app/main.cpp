// fieldhop: reads the command line, runs what it asks for, and turns failures into exit codes
// (0 done, 1 the run failed, `prefs` found a damaged row or `report` found no journal to read, CLI11's
// own codes for a mistaken command line).

#include <exception>
#include <iostream>
#include <variant>

#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/journal_reader.h"
#include "app/play_command.h"
#include "app/prefs_command.h"
#include "app/replay_command.h"
#include "app/report_command.h"

int main(int argc, char** argv) {
  const auto parsed = fh::app::parse_command_line(argc, argv);
  if (const int* exit_code = std::get_if<int>(&parsed)) return *exit_code;
  const auto& options = std::get<fh::app::Options>(parsed);

  try {
    // A replay plays in a folder of its own: the player's profile is not even looked for.
    if (options.replay) return fh::app::replay(options, std::cout, std::cerr);
    const auto dir = fh::app::data_dir(options.data_dir);
    if (options.command == fh::app::Command::Prefs)
      return fh::app::print_prefs(fh::app::prefs_file(dir), std::cout, std::cerr);
    if (options.command == fh::app::Command::Report)
      return fh::app::report(fh::app::journal_file(dir), options.report_page, std::cout, std::cerr);
    return fh::app::play(options, dir);
  } catch (const std::exception& e) {
    // PrefsError, an unusable data dir, anything the game let through: one clear line, not a core dump.
    std::cerr << "fieldhop: " << e.what() << '\n';
    return 1;
  }
}
