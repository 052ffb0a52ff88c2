#pragma once
// `fieldhop prefs`: the stored preferences, as text a person or a script can read.

#include <filesystem>
#include <ostream>

namespace fh::app {

/// Prints every entry of the store at `file`, one per line in key order: the key as a JSON string (so
/// trailing spaces show), its kind, and its value (int in decimal, float in the shortest text that reads
/// back to the same float, text as a JSON string). Throws PrefsError when no store can be opened.
void print_prefs(const std::filesystem::path& file, std::ostream& out);

}  // namespace fh::app
