#include "app/journal_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>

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

std::variant<JournalEntry, std::string> parse_journal_line(std::string_view text, bool last_unfinished) {
  if (text.find_first_not_of(" \t\r") == std::string_view::npos) return std::string("an empty line");
  Json line;
  try {
    line = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The parser stops past the end of a line that breaks off; anywhere else the text itself is wrong.
    if (e.byte > text.size()) {
      if (last_unfinished)
        return "torn: the journal ends part-way through this line (a run stopped while writing it)";
      return "torn: the line breaks off after " + std::to_string(text.size()) +
             " characters (a run stopped while writing it)";
    }
    return "not JSON: it stops making sense at character " + std::to_string(e.byte);
  } catch (const Json::exception&) {
    return std::string("not JSON: a number too large to read");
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

Journal read_journal(std::istream& in) {
  Journal journal;
  // The line each (session, sequence) was first read from.
  std::unordered_map<std::string, std::unordered_map<std::uint64_t, std::size_t>> seen;
  std::string text;
  while (std::getline(in, text)) {
    const std::size_t number = ++journal.lines;
    // getline stops at the end of the input without a newline only in the last line.
    const bool unfinished = in.eof();
    auto parsed = parse_journal_line(text, unfinished);
    if (auto* reason = std::get_if<std::string>(&parsed)) {
      journal.skipped.push_back({number, std::move(*reason)});
      continue;
    }
    JournalEntry& entry = std::get<JournalEntry>(parsed);
    entry.line = number;
    const auto [first, fresh] = seen[entry.session].try_emplace(entry.sequence, number);
    if (!fresh) {
      journal.skipped.push_back({number, "repeats line " + std::to_string(first->second) + " (session " +
                                             entry.session.substr(0, 8) + ", sequence " +
                                             std::to_string(entry.sequence) + ")"});
      continue;
    }
    journal.entries.push_back(std::move(entry));
  }
  return journal;
}

}  // namespace fh::app
