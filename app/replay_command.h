#pragma once
// fieldhop --replay FILE: a recording played back to its end, and checked against it.

#include <iosfwd>

#include "app/command_line.h"

namespace fh::app {

/// Plays `options.replay` headless (in a window unless options.headless) with the recorded setup,
/// starting profile, frame lengths and input, in a fresh temporary data folder (or --data-dir, which
/// must hold no profile yet), and compares each recorded state hash with the replay's. Prints the end's
/// hash and "replay matches ..." on `out`, exit code 0; a file refused, a replay that differs ("first
/// differs at frame F") or one stopped early is explained on `err`, exit code 1, and a temporary data
/// folder is then kept and named. The player's own profile is never opened.
int replay(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace fh::app
