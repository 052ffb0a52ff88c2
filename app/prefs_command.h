#pragma once
// `fieldhop prefs`: the stored preferences, as text a person or a script can read.

#include <filesystem>
#include <ostream>

namespace fh::app {

/// Prints every entry of the store at `file` to `out`, one per line in key order: the key as a JSON
/// string (so trailing spaces show), its kind, and its value (int in decimal, float in the shortest text
/// that reads back to the same float, text as a JSON string). Only reads: the store is opened read-only,
/// and nothing at `file` (nor its folder) is created, changed or moved. No store at `file`, or no folder
/// for it, lists nothing and gives 0, like an empty store, with a note on `err` that no profile is saved
/// yet.
/// Each damaged row goes to `err` with the file and its key instead, and then the result is 1 (the sound
/// rows are still listed). Throws PrefsError naming the file when what is there is no store of ours that
/// can be read.
int print_prefs(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

}  // namespace fh::app
