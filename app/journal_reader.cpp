#include "app/journal_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/line_reader.h"
#include "app/report_format.h"

namespace fh::app {
namespace {

using Json = nlohmann::json;

// Written by every service of the game; a line naming another is someone else's.
constexpr std::array<std::string_view, 4> kServices = {"game_analytics", "publisher", "attribution",
                                                       "social"};
constexpr std::array<std::string_view, 7> kFields = {"session", "sequence", "game_time", "wall_time",
                                                     "service", "event",    "args"};
constexpr std::array<std::string_view, 4> kAdActions = {"loaded", "show", "failed_show", "reward_received"};
constexpr std::array<std::string_view, 2> kAdTypes = {"interstitial", "rewarded_video"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A name from the file, quoted and in plain ASCII, so a foreign line cannot put control characters or
// broken UTF-8 on the terminal (or markup in the page).
std::string json_quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

bool is_session_id(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// "2026-12-23T17:01:02.345Z": digits where digits go, the separators where they go.
bool is_wall_time(const std::string& text) {
  constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (text.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  return true;
}

bool whole_number_from(const Json& value, std::int64_t least) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() >= static_cast<std::uint64_t>(least);
  return value.is_number_integer() && value.get<std::int64_t>() >= least;
}

bool int_from(const Json& value, int least) {
  if (!whole_number_from(value, least)) return false;
  // Compared unsigned: a huge unsigned value must not wrap round into range.
  return value.is_number_unsigned() ? value.get<std::uint64_t>() <= INT_MAX
                                    : value.get<std::int64_t>() <= INT_MAX;
}

// What the figures read from the arguments of the events they count; empty when all is there.
std::string args_problem(const std::string& service, const std::string& event, const Json& args) {
  const auto field = [&args](const char* name) -> const Json* {
    const auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
  };
  if (service == "game_analytics" && event == "design") {
    const Json* name = field("name");
    if (!name || !name->is_string()) return "a design event without a \"name\" text";
  } else if (service == "game_analytics" && event == "ad") {
    const Json* action = field("action");
    const Json* type = field("ad_type");
    if (!action || !action->is_string() || !one_of(kAdActions, action->get<std::string>()))
      return "an ad event whose \"action\" is not one of loaded, show, failed_show, reward_received";
    if (!type || !type->is_string() || !one_of(kAdTypes, type->get<std::string>()))
      return "an ad event whose \"ad_type\" is not interstitial or rewarded_video";
  } else if (service == "publisher" && (event == "level_start" || event == "level_complete")) {
    const Json* level = field("level");
    const Json* attempt = field("attempt");
    if (!level || !int_from(*level, 1)) return "a " + event + " whose \"level\" is not a whole number from 1";
    // A damaged store can make the stored attempt 0 by the time a level is completed.
    if (!attempt || !int_from(*attempt, 0))
      return "a " + event + " whose \"attempt\" is not a whole number from 0";
  }
  return {};
}

// Why a parsed value is not a line of ours; empty when it is.
std::string shape_problem(const Json& line) {
  if (!line.is_object()) return std::string("a JSON ") + line.type_name() + ", not an object";
  for (const auto& [key, value] : line.items())
    if (!one_of(kFields, key)) return "an unknown field " + json_quoted(key);
  for (std::string_view name : kFields)
    if (!line.contains(name)) return "no " + json_quoted(name);

  if (!line["session"].is_string() || !is_session_id(line["session"].get<std::string>()))
    return "\"session\" is not 32 lower-case hex digits";
  if (!whole_number_from(line["sequence"], 1)) return "\"sequence\" is not a whole number from 1";
  const Json& time = line["game_time"];
  if (!time.is_number() || !std::isfinite(time.get<double>()) || time.get<double>() < 0.0)
    return "\"game_time\" is not a number of seconds from 0";
  if (!line["wall_time"].is_string() || !is_wall_time(line["wall_time"].get<std::string>()))
    return "\"wall_time\" is not a UTC time like 2026-12-23T17:01:02.345Z";
  if (!line["service"].is_string()) return "\"service\" is not a text";
  if (!one_of(kServices, line["service"].get<std::string>()))
    return "an unknown service " + json_quoted(line["service"].get<std::string>());
  if (!line["event"].is_string() || line["event"].get<std::string>().empty())
    return "\"event\" is not a name";
  if (!line["args"].is_object()) return "\"args\" is not an object";
  return args_problem(line["service"].get<std::string>(), line["event"].get<std::string>(), line["args"]);
}

}  // namespace

std::filesystem::path journal_file(const std::filesystem::path& data_dir) {
  // The name the analytics log gives its file (platform/services/analytics.cpp).
  return data_dir / "analytics.jsonl";
}

namespace {

// Where the parser gave up on a line that is no JSON, without the cost of an exception per line: a
// journal of garbage is millions of them.
class ParseFailure : public nlohmann::json_sax<Json> {
 public:
  std::size_t byte = 0;
  bool number_too_large = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    byte = position;
    // 406: a number beyond a double's range.
    number_too_large = ex.id == 406;
    return false;
  }
};

}  // namespace

std::variant<JournalEntry, std::string> parse_journal_line(std::string_view text, bool last_unfinished) {
  if (text.find_first_not_of(" \t\r") == std::string_view::npos) return std::string("an empty line");
  Json line = Json::parse(text, nullptr, false);
  if (line.is_discarded()) {
    ParseFailure failure;
    Json::sax_parse(text, &failure);
    if (failure.number_too_large) return std::string("not JSON: a number too large to read");
    // The parser stops past the end of a line that breaks off; anywhere else the text itself is wrong.
    if (failure.byte > text.size()) {
      if (last_unfinished)
        return "torn: the journal ends part-way through this line (a run stopped while writing it)";
      return "torn: the line breaks off after " + std::to_string(text.size()) +
             " characters (a run stopped while writing it)";
    }
    return "not JSON: it stops making sense at character " + std::to_string(failure.byte);
  }
  if (std::string problem = shape_problem(line); !problem.empty()) return "not a journal line: " + problem;

  JournalEntry entry;
  entry.session = line["session"].get<std::string>();
  entry.sequence = line["sequence"].get<std::uint64_t>();
  entry.game_time = line["game_time"].get<double>();
  entry.wall_time = line["wall_time"].get<std::string>();
  entry.service = line["service"].get<std::string>();
  entry.event = line["event"].get<std::string>();
  entry.args = std::move(line["args"]);
  return entry;
}

namespace {

// The sequence numbers read of one session, as runs that went on line after line; a file the game
// wrote holds one run per session (more where two runs shared a data dir), so this stays small however
// long the journal is.
class SequencesSeen {
 public:
  // The line `sequence` was read from before, if it was; else remembers it as read from `line`.
  std::optional<std::size_t> repeat_or_note(std::uint64_t sequence, std::size_t line) {
    auto after = runs_.upper_bound(sequence);
    if (after != runs_.begin()) {
      Run& run = std::prev(after)->second;
      const std::uint64_t first = std::prev(after)->first;
      if (sequence <= run.last) return run.first_line + static_cast<std::size_t>(sequence - first);
      if (sequence == run.last + 1 && line == run.first_line + static_cast<std::size_t>(sequence - first)) {
        run.last = sequence;
        return std::nullopt;
      }
    }
    runs_.emplace(sequence, Run{sequence, line});
    return std::nullopt;
  }

 private:
  struct Run {
    std::uint64_t last = 0;
    std::size_t first_line = 0;
  };
  std::map<std::uint64_t, Run> runs_;  // by first sequence number
};

// The kind a reason belongs to: its words before the first colon.
std::string kind_of(const std::string& reason) {
  return reason.substr(0, reason.find(':'));
}

// Lines left out, listed up to kSkipsListed of each kind and counted past that.
class Skips {
 public:
  explicit Skips(Journal& journal) : journal_(journal) {}

  void add(std::size_t line, std::string kind, std::string reason) {
    ++journal_.skipped_lines;
    std::size_t& listed = listed_[kind];
    if (listed < kSkipsListed) {
      ++listed;
      journal_.skipped.push_back({line, std::move(reason)});
      return;
    }
    auto more = std::find_if(journal_.unlisted.begin(), journal_.unlisted.end(),
                             [&kind](const UnlistedSkips& u) { return u.kind == kind; });
    if (more == journal_.unlisted.end()) more = journal_.unlisted.insert(more, {std::move(kind), 0});
    ++more->lines;
  }

 private:
  Journal& journal_;
  std::unordered_map<std::string, std::size_t> listed_;
};

}  // namespace

Journal read_journal(std::istream& in, const std::function<void(JournalEntry&&)>& entry,
                     std::size_t longest_line) {
  Journal journal;
  Skips skips(journal);
  std::unordered_map<std::string, SequencesSeen> seen;
  LineReader lines(in, longest_line);
  LineReader::Line line;
  while (lines.next(line)) {
    const std::size_t number = ++journal.lines;
    if (line.too_long) {
      skips.add(number, "too long",
                "too long: " + thousands(line.length) + " characters, past the " + thousands(longest_line) +
                    " a journal line may have; left out unread");
      continue;
    }
    auto parsed = parse_journal_line(line.text, line.unfinished);
    if (auto* reason = std::get_if<std::string>(&parsed)) {
      std::string kind = kind_of(*reason);
      skips.add(number, std::move(kind), std::move(*reason));
      continue;
    }
    JournalEntry& read = std::get<JournalEntry>(parsed);
    read.line = number;
    if (const auto first = seen[read.session].repeat_or_note(read.sequence, number)) {
      skips.add(number, "repeats",
                "repeats line " + std::to_string(*first) + " (session " + read.session.substr(0, 8) +
                    ", sequence " + std::to_string(read.sequence) + ")");
      continue;
    }
    entry(std::move(read));
  }
  return journal;
}

}  // namespace fh::app
