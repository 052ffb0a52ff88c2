#pragma once
// Reading the analytics journal back: each line checked against the shape the game writes
// (platform/analytics.h), the lines that are not of that shape set aside with the reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fh::app {

/// The journal inside a data dir: where the analytics log of every run appends its lines.
std::filesystem::path journal_file(const std::filesystem::path& data_dir);

/// One line of the journal that has our shape.
struct JournalEntry {
  /// Where it stands in the file, counting from 1.
  std::size_t line = 0;
  /// 32 lower-case hex digits, one per run.
  std::string session;
  /// 1, 2, 3... within its session.
  std::uint64_t sequence = 0;
  /// Seconds of game time at the call.
  double game_time = 0.0;
  /// UTC as written, ISO 8601 with milliseconds: "2026-12-23T17:01:02.345Z".
  std::string wall_time;
  /// "game_analytics", "publisher", "attribution" or "social".
  std::string service;
  std::string event;
  /// Always an object. For the events the figures read, the arguments they need are there and of the
  /// right kind: design {name}, ad {action, ad_type}, level_start and level_complete {level, attempt}.
  nlohmann::json args;
};

/// A line that was left out, and why, in words for the person reading the report.
struct SkippedLine {
  std::size_t line = 0;
  std::string reason;
};

/// Lines left out for one kind of reason beyond those listed.
struct UnlistedSkips {
  /// The reason's first words, the same for every line of the kind: "not JSON", "torn", "too long".
  std::string kind;
  std::size_t lines = 0;
};

/// What reading a journal met, besides the entries it handed on.
struct Journal {
  /// Every line read, kept or not.
  std::size_t lines = 0;
  /// Every line left out.
  std::size_t skipped_lines = 0;
  /// The lines left out, in file order: the first kSkipsListed of each kind of reason, so that a file
  /// of garbage costs neither memory nor a screenful per line.
  std::vector<SkippedLine> skipped;
  /// For each kind of reason with more lines than were listed, how many more, in the order the kinds
  /// were first met.
  std::vector<UnlistedSkips> unlisted;
};

/// How many lines left out are listed for each kind of reason.
inline constexpr std::size_t kSkipsListed = 10;
/// The longest line the reader takes, in bytes. The game's lines are some hundred bytes; a longer one is
/// left out, and read no further than its end is sought, so that a huge line costs no memory.
inline constexpr std::size_t kLongestJournalLine = 64 * 1024;

/// One line's text (without its newline) as an entry, or the reason it is not one of ours.
/// `last_unfinished` says the file ended in this line with no newline after it: a line that then does not
/// read as JSON was cut short by a run that stopped while writing it.
std::variant<JournalEntry, std::string> parse_journal_line(std::string_view text,
                                                           bool last_unfinished = false);

/// Reads `in` line by line, handing each entry of ours to `entry` as it is read, and holds no more than
/// one line (of at most `longest_line` bytes) at a time. A line that is not ours is left out with its
/// reason, and so is a line that repeats the session and sequence number of an earlier one (the same
/// call cannot be journalled twice), and a line longer than `longest_line`; nothing stops the reading
/// but the end of the input.
Journal read_journal(std::istream& in, const std::function<void(JournalEntry&&)>& entry,
                     std::size_t longest_line = kLongestJournalLine);

}  // namespace fh::app
