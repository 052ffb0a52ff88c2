#pragma once
// `fieldhop report`: what the analytics journal says about the player's runs, as text or as a page.

#include <filesystem>
#include <optional>
#include <ostream>

namespace fh::app {

/// Reads the journal at `journal` and writes its figures (funnel.h): as aligned text to `out`, or, given
/// `page`, as one HTML page at that path, written whole or not at all (a temporary file beside it, then
/// renamed over it); only a regular file is replaced, and a link, device or FIFO at `page` is refused and
/// left as it is. Only reads the journal: nothing is created or changed beside it.
/// Each line that is not the game's (torn, not JSON, of another shape, a repeat, longer than
/// kLongestJournalLine) is left out, the first few of each kind of reason going to `err` as
/// "file:line: reason" and the rest counted, as "file: kind: and N more like it"; the journal is read as
/// a stream, a line at a time; the report still gives 0, since a run that stopped mid-line is
/// part of a journal's life. Gives 1, with one line on `err`, when there is no journal to read, it cannot
/// be read, or the page cannot be written (its folder must exist already).
int report(const std::filesystem::path& journal, const std::optional<std::filesystem::path>& page,
           std::ostream& out, std::ostream& err);

}  // namespace fh::app
