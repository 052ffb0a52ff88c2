#pragma once
// Reading the analytics journal back: each line checked against the shape the game writes
// (platform/analytics.h), the lines that are not of that shape set aside with the reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

struct Journal {
  /// The lines of our shape, in file order.
  std::vector<JournalEntry> entries;
  std::vector<SkippedLine> skipped;
  /// Every line read, kept or not.
  std::size_t lines = 0;
};

/// One line's text (without its newline) as an entry, or the reason it is not one of ours.
/// `last_unfinished` says the file ended in this line with no newline after it: a line that then does not
/// read as JSON was cut short by a run that stopped while writing it.
std::variant<JournalEntry, std::string> parse_journal_line(std::string_view text,
                                                           bool last_unfinished = false);

/// Reads every line of `in`. A line that is not ours is skipped with its reason, and so is a line that
/// repeats the session and sequence number of an earlier one (the same call cannot be journalled twice);
/// nothing stops the reading but the end of the input.
Journal read_journal(std::istream& in);

}  // namespace fh::app
