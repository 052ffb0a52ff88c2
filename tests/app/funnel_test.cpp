// Reading the analytics journal back and working out the player's funnel from it: which lines are the
// game's, and what the kept ones add up to, on a small hand-made journal whose answers are worked out
// by hand (tests/fixtures/Journals/four_sessions.jsonl, described below).

#include "app/funnel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/journal_reader.h"

namespace fh {
namespace {

using app::Journal;
using app::JournalEntry;
using testing::HasSubstr;

const std::string kJournals = std::string(FIELDHOP_FIXTURES_DIR) + "/Journals/";

// A journal as read: what reading met, and its figures.
struct Read {
  Journal journal;
  app::Figures figures;
};

Read read_fixture(const std::string& name) {
  std::ifstream in(kJournals + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  Read r;
  r.figures = app::work_out_figures(in, r.journal);
  return r;
}

app::Figures figures_of(const std::string& text) {
  std::istringstream in(text);
  Journal journal;
  return app::work_out_figures(in, journal);
}

// A line as the game writes it, with one field's value given as JSON text to taste.
struct Line {
  // 31 letters and a digit make the 32 characters the reader asks of a session id. This field is
  // held without quotes, which text() adds; the others are raw JSON, quotes included, so a case
  // can put a number where text belongs or the reverse.
  std::string session = std::string(31, 'e') + "5";
  std::string sequence = "1";
  std::string game_time = "0.5";
  std::string wall_time = "\"2026-12-23T17:01:02.345Z\"";
  std::string service = "\"publisher\"";
  std::string event = "\"game_start\"";
  std::string args = "{}";
  std::string text() const {
    return "{\"args\":" + args + ",\"event\":" + event + ",\"game_time\":" + game_time +
           ",\"sequence\":" + sequence + ",\"service\":" + service + ",\"session\":\"" + session +
           "\",\"wall_time\":" + wall_time + "}";
  }
};

// Each case starts from a line that would be kept and changes it in one place, so a refusal can
// only be due to that change. A lambda without captures converts to the plain function pointer
// taken here.
Line with(void (*change)(Line&)) {
  Line line;
  change(line);
  return line;
}

// The line of one call: its service, its event and its arguments as JSON text.
std::string call(const std::string& service, const std::string& event, const std::string& args) {
  // Session, sequence and times keep their valid defaults, so only the service, event or arguments
  // can cause a refusal.
  Line line;
  line.service = "\"" + service + "\"";
  line.event = "\"" + event + "\"";
  line.args = args;
  return line.text();
}

TEST(JournalReader, KeepsTheGamesLinesAndSaysWhyOthersAreNot) {
  struct Case {
    const char* label;
    std::string text;
    std::string reason;  // somewhere in the reason given; empty: the line is kept
    // The text alone cannot show that it was the file's last line and had no newline, so the
    // caller passes this in. The same 30 characters give a different reason with it and without
    // it.
    bool last_unfinished = false;
  };
  // Cutting this line to 30 characters stops it just before the closing quote of "game_start",
  // inside a string, which is what the two cut-short cases rely on.
  const std::string whole = Line{}.text();
  // Some values are chosen to catch a silent conversion. 1e400 is beyond the largest double, about
  // 1.8e308. 4294967297 is 2^32 + 1 and would become level 1 if cut to 32 bits;
  // 18446744073709551615 is 2^64 - 1 and would become -1 as a signed 64-bit number. All of them
  // must be refused, not wrapped.
  const std::vector<Case> cases = {
      {"a line of ours", whole, ""},
      {"a design event", call("game_analytics", "design", R"({"name":"x"})"), ""},
      {"an event sent before initialize",
       call("game_analytics", "design", R"({"before_initialize":true,"name":"AdMob:Init"})"), ""},
      {"a level start", call("publisher", "level_start", R"({"attempt":2,"level":7})"), ""},
      {"a last line that is whole but has no newline", whole, "", true},
      {"an empty line", "", "empty line"},
      {"blanks only", "  \t", "empty line"},
      {"words", "run started", "not JSON"},
      {"text after the object", whole + "x", "not JSON"},
      {"cut short, with more lines after it", whole.substr(0, 30), "breaks off after 30 characters"},
      {"cut short at the end of the file", whole.substr(0, 30), "journal ends part-way", true},
      {"a number too large for a double", with([](Line& l) { l.game_time = "1e400"; }).text(), "not JSON"},
      {"an array", "[1,2]", "a JSON array, not an object"},
      {"a string", "\"hello\"", "a JSON string, not an object"},
      {"a field of another tool", R"({"amount":3,"event":"purchase"})", "unknown field \"amount\""},
      {"a field missing", R"({"args":{},"event":"x"})", "no \"session\""},
      {"a session id too short", with([](Line& l) { l.session = "abc"; }).text(), "\"session\" is not 32"},
      {"a session id in capitals", with([](Line& l) { l.session = std::string(32, 'A'); }).text(),
       "\"session\""},
      {"sequence 0", with([](Line& l) { l.sequence = "0"; }).text(), "\"sequence\""},
      {"a negative sequence", with([](Line& l) { l.sequence = "-4"; }).text(), "\"sequence\""},
      {"a sequence with a fraction", with([](Line& l) { l.sequence = "1.5"; }).text(), "\"sequence\""},
      {"a sequence as text", with([](Line& l) { l.sequence = "\"1\""; }).text(), "\"sequence\""},
      {"a negative game time", with([](Line& l) { l.game_time = "-1"; }).text(), "\"game_time\""},
      {"a game time as text", with([](Line& l) { l.game_time = "\"0.5\""; }).text(), "\"game_time\""},
      {"a wall time without milliseconds",
       with([](Line& l) { l.wall_time = "\"2026-12-23T17:01:02Z\""; }).text(), "\"wall_time\""},
      {"a wall time in words", with([](Line& l) { l.wall_time = "\"yesterday at noon, roughly\""; }).text(),
       "\"wall_time\""},
      {"another service", call("store", "receipt", "{}"), "unknown service \"store\""},
      {"an empty event name", call("publisher", "", "{}"), "\"event\""},
      {"args that are not an object", call("publisher", "game_start", "[]"), "\"args\""},
      {"a design event without its name", call("game_analytics", "design", R"({"name":3})"), "\"name\""},
      {"an ad event of an unknown action",
       call("game_analytics", "ad", R"({"action":"clicked","ad_type":"interstitial"})"), "\"action\""},
      {"an ad event of an unknown type",
       call("game_analytics", "ad", R"({"action":"show","ad_type":"banner"})"), "\"ad_type\""},
      {"level 0", call("publisher", "level_start", R"({"attempt":1,"level":0})"), "\"level\""},
      {"a level past the range of an int",
       call("publisher", "level_complete", R"({"attempt":1,"level":4294967297})"), "\"level\""},
      {"a level past the range of a signed 64-bit number",
       call("publisher", "level_start", R"({"attempt":1,"level":18446744073709551615})"), "\"level\""},
      {"a level start without its attempt", call("publisher", "level_start", R"({"level":2})"),
       "\"attempt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The result holds either the entry or the reason for refusing it, never both, so the type
    // held is itself the verdict.
    const auto parsed = app::parse_journal_line(c.text, c.last_unfinished);
    if (c.reason.empty()) {
      // The message is built only when the check fails, and then the variant does hold the reason,
      // so this std::get cannot throw on a kept line.
      EXPECT_TRUE(std::holds_alternative<JournalEntry>(parsed)) << std::get<std::string>(parsed);
    } else {
      // This has to be fatal: reading a reason out of a kept line would throw. It ends the whole
      // test, so the later cases do not run.
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_THAT(std::get<std::string>(parsed), HasSubstr(c.reason));
    }
  }
}

TEST(JournalReader, AKeptLineCarriesWhatWasWritten) {
  Line line;
  line.sequence = "12";
  // 3.25 has an exact binary form, so the parsed value can be compared with plain equality below.
  line.game_time = "3.25";
  line.event = "\"level_complete\"";
  line.args = R"({"attempt":2,"level":4})";
  const auto parsed = app::parse_journal_line(line.text());
  ASSERT_TRUE(std::holds_alternative<JournalEntry>(parsed));
  const JournalEntry& entry = std::get<JournalEntry>(parsed);
  EXPECT_EQ(entry.session, line.session);
  EXPECT_EQ(entry.sequence, 12u);
  EXPECT_EQ(entry.game_time, 3.25);
  EXPECT_EQ(entry.wall_time, "2026-12-23T17:01:02.345Z");
  EXPECT_EQ(entry.service, "publisher");
  EXPECT_EQ(entry.event, "level_complete");
  // The arguments stay as JSON in the entry, so the level is looked up by its key and compared as
  // a number.
  EXPECT_EQ(entry.args["level"], 4);
}

// Lines past the longest a journal line may have are left out unread, whatever comes after them; the
// limit is the reader's parameter, so a small one stands in for the real one here.
TEST(JournalReader, ALineLongerThanTheLongestIsLeftOutUnread) {
  constexpr std::size_t kLongest = 300;
  const std::string whole = Line{}.text();
  ASSERT_LT(whole.size(), kLongest);
  const std::string padded = whole.substr(0, whole.size() - 1) + ",\"pad\":\"" + std::string(kLongest, 'x') +
                             "\"}";  // JSON, of our shape but for its size
  struct Case {
    const char* label;
    std::string text;
    std::size_t kept;
    std::vector<std::string> reasons;  // of the lines left out, in order
  };
  const auto numbered = [&whole](int sequence) {
    Line l;
    l.sequence = std::to_string(sequence);
    return l.text();
  };
  const std::vector<Case> cases = {
      {"a line of the longest length is kept",
       whole + std::string(kLongest - whole.size(), ' ') + "\n",
       1,
       {}},
      {"one byte more is not",
       whole + std::string(kLongest + 1 - whole.size(), ' ') + "\n" + numbered(2) + "\n",
       1,
       {"too long: 301 characters, past the 300 a journal line may have; left out unread"}},
      {"a long line in the middle, the lines around it read",
       numbered(1) + "\n" + padded + "\n" + numbered(3) + "\n",
       2,
       {"too long: " + std::to_string(padded.size()) + " characters"}},
      {"a long last line without a newline",
       numbered(1) + "\n" + std::string(5000, '{'),
       1,
       {"too long: 5,000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in(c.text);
    std::size_t kept = 0;
    const Journal journal = app::read_journal(
        in, [&kept](JournalEntry&&) { ++kept; }, kLongest);
    EXPECT_EQ(kept, c.kept);
    ASSERT_EQ(journal.skipped.size(), c.reasons.size());
    for (std::size_t i = 0; i < c.reasons.size(); ++i)
      EXPECT_THAT(journal.skipped[i].reason, HasSubstr(c.reasons[i]));
    EXPECT_EQ(journal.lines, c.kept + c.reasons.size());
  }
}

// A journal of garbage is listed a few lines of each kind, and counted past that: the reading holds no
// more of it than those few.
TEST(JournalReader, LinesLeftOutAreListedAFewOfEachKindAndCounted) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "garbage " + std::to_string(i) + "\n";
  for (int i = 0; i < 12; ++i) text += "{\"session\":\n";  // torn, with more after them
  text += Line{}.text() + "\n";
  for (int i = 0; i < 3; ++i) text += "\n";
  std::istringstream in(text);
  std::size_t kept = 0;
  const Journal journal = app::read_journal(in, [&kept](JournalEntry&&) { ++kept; });
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(journal.lines, 1016u);
  EXPECT_EQ(journal.skipped_lines, 1015u);

  std::vector<std::size_t> listed;
  for (const app::SkippedLine& skipped : journal.skipped) listed.push_back(skipped.line);
  std::vector<std::size_t> expected;
  for (std::size_t line = 1; line <= 10; ++line) expected.push_back(line);       // not JSON
  for (std::size_t line = 1001; line <= 1010; ++line) expected.push_back(line);  // torn
  for (std::size_t line = 1014; line <= 1016; ++line) expected.push_back(line);  // empty
  EXPECT_EQ(listed, expected) << "the first of each kind, in file order";

  ASSERT_EQ(journal.unlisted.size(), 2u);
  EXPECT_EQ(journal.unlisted[0].kind, "not JSON");
  EXPECT_EQ(journal.unlisted[0].lines, 990u);
  EXPECT_EQ(journal.unlisted[1].kind, "torn");
  EXPECT_EQ(journal.unlisted[1].lines, 2u);
}

// The fixture, by hand: four runs on one data folder. A plays level 1 (two sales, 10 s), buys a speed
// upgrade, is refused harvester 2 and stops in level 2 with a full bin but no sale. B (same profile)
// completes level 2 on attempt 2 in 30 s, watches a rewarded ad to its reward, buys harvester 2, sells
// in level 3 and is torn mid-line. C runs at the same time as B with a fresh profile, interleaved with
// it: a sale naming level 2 while in level 1, a restart of level 1, then level 1 completed 60 s after
// the restart on attempt 2. D completes level 1 on attempt 3 in 20 s, is refused a spike upgrade, has an
// ad fail to show and is torn at the very end. Among them: a line that is no JSON, a repeat of one of
// A's sales, another tool's line, a level start whose level is text and a service the game has not.
TEST(Funnel, AHandMadeJournalAddsUpToItsKnownAnswers) {
  const Read read = read_fixture("four_sessions.jsonl");
  const Journal& journal = read.journal;
  EXPECT_EQ(journal.lines, 66u);

  struct Skipped {
    std::size_t line;
    const char* reason;
  };
  const std::vector<Skipped> skipped = {
      {12, "not JSON"},
      {24, "repeats line 10 (session aaaaaaaa, sequence 10)"},
      {43, "unknown field \"amount\""},
      {49, "a level_start whose \"level\" is not a whole number"},
      {53, "torn: the line breaks off after 40 characters"},
      {54, "unknown service \"store\""},
      {66, "torn: the journal ends part-way through this line"},
  };
  ASSERT_EQ(journal.skipped.size(), skipped.size());
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    EXPECT_EQ(journal.skipped[i].line, skipped[i].line);
    EXPECT_THAT(journal.skipped[i].reason, HasSubstr(skipped[i].reason)) << "line " << skipped[i].line;
  }

  EXPECT_EQ(journal.skipped_lines, skipped.size());
  EXPECT_TRUE(journal.unlisted.empty());
  const app::Figures& f = read.figures;
  EXPECT_EQ(f.lines_read, 66u);
  EXPECT_EQ(f.lines_skipped, 7u);

  struct Session {
    char letter;
    const char* started;
    std::size_t lines;
    std::uint64_t missing;
    int levels_started, levels_completed;
    double game_time;
  };
  const std::vector<Session> sessions = {
      {'a', "2026-12-20T10:00:00.000Z", 22, 0, 2, 1, 25.0},
      {'b', "2026-12-21T09:00:00.000Z", 17, 0, 2, 1, 45.0},
      {'c', "2026-12-21T09:00:05.000Z", 9, 1, 2, 1, 77.22},
      {'d', "2026-12-22T08:00:00.000Z", 11, 0, 1, 1, 22.02},
  };
  ASSERT_EQ(f.sessions.size(), sessions.size());
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const Session& want = sessions[i];
    const app::SessionFigures& got = f.sessions[i];
    SCOPED_TRACE(std::string("session ") + want.letter);
    EXPECT_EQ(got.id.front(), want.letter);
    EXPECT_EQ(got.started, want.started);
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_EQ(got.missing, want.missing);
    EXPECT_EQ(got.levels_started, want.levels_started);
    EXPECT_EQ(got.levels_completed, want.levels_completed);
    EXPECT_DOUBLE_EQ(got.game_time, want.game_time);
  }

  struct Level {
    int level, started, sold, completed, sales;
    std::vector<double> times;
    std::optional<double> median, longest;
    std::optional<int> least_attempt, most_attempt;
  };
  const std::vector<Level> levels = {
      // Level 1's median is not its mean (30 s): 10, 60 and 20 s.
      {1, 4, 3, 3, 4, {10.0, 60.0, 20.0}, 20.0, 60.0, 1, 3},
      {2, 2, 1, 1, 2, {30.0}, 30.0, 30.0, 2, 2},
      {3, 1, 1, 0, 1, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  ASSERT_EQ(f.levels.size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& want = levels[i];
    const app::LevelFigures& got = f.levels[i];
    SCOPED_TRACE("level " + std::to_string(want.level));
    EXPECT_EQ(got.level, want.level);
    EXPECT_EQ(got.started, want.started);
    EXPECT_EQ(got.sold, want.sold);
    EXPECT_EQ(got.completed, want.completed);
    EXPECT_EQ(got.sales, want.sales);
    ASSERT_EQ(got.times.size(), want.times.size());
    for (std::size_t t = 0; t < want.times.size(); ++t) EXPECT_NEAR(got.times[t], want.times[t], 1e-9);
    ASSERT_EQ(got.median_time.has_value(), want.median.has_value());
    if (want.median) {
      EXPECT_NEAR(*got.median_time, *want.median, 1e-9);
    }
    ASSERT_EQ(got.max_time.has_value(), want.longest.has_value());
    if (want.longest) {
      EXPECT_NEAR(*got.max_time, *want.longest, 1e-9);
    }
    EXPECT_EQ(got.least_attempt, want.least_attempt);
    EXPECT_EQ(got.most_attempt, want.most_attempt);
  }

  struct Ads {
    app::AdKind kind;
    int requests, filled, no_fill, show_asked, shown, failed, rewarded;
  };
  const Ads ads[] = {{app::AdKind::Interstitial, 5, 2, 1, 2, 1, 1, 0},
                     {app::AdKind::Rewarded, 2, 1, 1, 1, 1, 0, 1}};
  for (std::size_t i = 0; i < app::kAdKinds; ++i) {
    const Ads& want = ads[i];
    const app::AdFigures& got = f.ads[i];
    SCOPED_TRACE(app::ad_kind_name(want.kind));
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.requests, want.requests);
    EXPECT_EQ(got.filled, want.filled);
    EXPECT_EQ(got.no_fill, want.no_fill);
    EXPECT_EQ(got.show_asked, want.show_asked);
    EXPECT_EQ(got.shown, want.shown);
    EXPECT_EQ(got.failed, want.failed);
    EXPECT_EQ(got.rewarded, want.rewarded);
  }

  EXPECT_EQ(f.harvester_shop_visits, 2);
  EXPECT_EQ(f.upgrade_shop_visits, 2);
  struct Purchase {
    const char* kind;
    int tried, bought;
  };
  const std::vector<Purchase> purchases = {
      {"speed upgrade", 1, 1}, {"spike upgrade", 1, 0}, {"harvester 2", 2, 1}};
  ASSERT_EQ(f.purchases.size(), purchases.size());
  for (std::size_t i = 0; i < purchases.size(); ++i) {
    SCOPED_TRACE(purchases[i].kind);
    EXPECT_EQ(f.purchases[i].kind, purchases[i].kind);
    EXPECT_EQ(f.purchases[i].tried, purchases[i].tried);
    EXPECT_EQ(f.purchases[i].bought, purchases[i].bought);
  }

  // What the journal could not tell, and what went missing, is said.
  const auto noted = [&f](const std::string& words) {
    return std::any_of(f.notes.begin(), f.notes.end(),
                       [&](const std::string& note) { return note.find(words) != std::string::npos; });
  };
  EXPECT_TRUE(noted("7 lines of the journal's 66"));
  EXPECT_TRUE(noted("Session cccccccc lacks 1 line"));
  EXPECT_TRUE(noted("Sales naming a level that was not being played at the time: 1."));
  EXPECT_TRUE(noted("Coins spent are not shown"));
  EXPECT_FALSE(noted("Completions with no start"));
}

// A run killed in the instant between saving a completion and journalling it leaves the completed level
// in the profile with no line of it; the next run that starts a level starts at the one after, and the
// report counts the completion from then on, once. Runs that go on from the same level, or begin anew at
// level 1, tell of no such completion.
TEST(Funnel, ACompletionAKillKeptFromTheJournalIsCountedFromTheNextRunOn) {
  const auto line = [](char session, const std::string& started, int sequence, const std::string& event,
                       const std::string& args) {
    Line l;
    l.session = std::string(32, session);
    l.wall_time = "\"" + started + "\"";
    l.sequence = std::to_string(sequence);
    l.event = "\"" + event + "\"";
    l.args = args;
    return l.text() + "\n";
  };
  const auto start = [](int level) { return R"({"attempt":1,"level":)" + std::to_string(level) + "}"; };
  const std::string killed = line('a', "2026-12-23T10:00:00.000Z", 1, "level_start", start(3));
  struct Case {
    const char* label;
    std::string after;  // the runs after the killed one
    int completed;      // level 3's
  };
  const std::vector<Case> cases = {
      {"the next run starts at the level after",
       line('b', "2026-12-23T11:00:00.000Z", 1, "level_start", start(4)), 1},
      {"a run that starts no level comes between",
       line('b', "2026-12-23T11:00:00.000Z", 1, "game_start", "{}") +
           line('c', "2026-12-23T12:00:00.000Z", 1, "level_start", start(4)),
       1},
      {"the next run plays the level again",
       line('b', "2026-12-23T11:00:00.000Z", 1, "level_start", start(3)), 0},
      {"the next run begins anew", line('b', "2026-12-23T11:00:00.000Z", 1, "level_start", start(1)), 0},
      {"no run after it", "", 0},
      {"a run that started earlier is not after it",
       line('b', "2026-12-23T09:00:00.000Z", 1, "level_start", start(4)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const app::Figures f = figures_of(killed + c.after);
    const auto level3 =
        std::find_if(f.levels.begin(), f.levels.end(), [](const auto& l) { return l.level == 3; });
    ASSERT_NE(level3, f.levels.end());
    EXPECT_EQ(level3->completed, c.completed);
    EXPECT_TRUE(level3->times.empty()) << "its time is not known";
    const bool noted = std::any_of(f.notes.begin(), f.notes.end(), [](const std::string& note) {
      return note.find(
                 "Completions no line tells, counted because the next run started at the level after: 1 "
                 "(level 3 in session aaaaaaaa)") != std::string::npos;
    });
    EXPECT_EQ(noted, c.completed == 1);
  }
}

// Small journals for the cases the fixture does not meet.
TEST(Funnel, EdgesOfAPlay) {
  const auto line = [](int sequence, double time, const std::string& event, const std::string& args,
                       const std::string& service = "publisher") {
    Line l;
    l.sequence = std::to_string(sequence);
    l.game_time = std::to_string(time);
    l.service = "\"" + service + "\"";
    l.event = "\"" + event + "\"";
    l.args = args;
    return l.text() + "\n";
  };
  const std::string start1 = R"({"attempt":1,"level":1})";
  const std::string sale1 = R"({"name":"Level:1:Sell"})";

  {
    SCOPED_TRACE("a completion whose start was lost counts, without a time");
    const app::Figures f = figures_of(line(2, 9.0, "level_complete", start1));
    ASSERT_EQ(f.levels.size(), 1u);
    EXPECT_EQ(f.levels[0].started, 0);
    EXPECT_EQ(f.levels[0].completed, 1);
    EXPECT_FALSE(f.levels[0].median_time);
    EXPECT_EQ(f.sessions[0].missing, 1u);
    EXPECT_TRUE(std::any_of(f.notes.begin(), f.notes.end(), [](const std::string& note) {
      return note.find("Completions with no start of their level before them in their session: 1.") !=
             std::string::npos;
    }));
  }
  {
    SCOPED_TRACE("lines out of order in the file are read in their session's order");
    const std::string text = line(3, 12.0, "level_complete", start1) +
                             line(2, 5.0, "design", sale1, "game_analytics") +
                             line(1, 2.0, "level_start", start1);
    const app::Figures f = figures_of(text);
    ASSERT_EQ(f.levels.size(), 1u);
    EXPECT_EQ(f.levels[0].sold, 1);
    ASSERT_EQ(f.levels[0].times.size(), 1u);
    EXPECT_DOUBLE_EQ(f.levels[0].times[0], 10.0);
    EXPECT_EQ(f.sessions[0].started, "2026-12-23T17:01:02.345Z");
    EXPECT_DOUBLE_EQ(f.sessions[0].game_time, 12.0);
  }
  {
    SCOPED_TRACE("a second completion of the same play is counted, but timed once");
    const std::string text = line(1, 0.0, "level_start", start1) + line(2, 4.0, "level_complete", start1) +
                             line(3, 6.0, "level_complete", start1);
    const app::Figures f = figures_of(text);
    EXPECT_EQ(f.levels[0].completed, 2);
    EXPECT_EQ(f.levels[0].times, std::vector<double>{4.0});
  }
  {
    SCOPED_TRACE("a journal of other services has sessions but no levels");
    const app::Figures f = figures_of(line(1, 0.0, "init", "{}", "social"));
    EXPECT_EQ(f.sessions.size(), 1u);
    EXPECT_TRUE(f.levels.empty());
    EXPECT_EQ(f.purchases.size(), 2u);  // the two upgrades, always listed
  }
}

TEST(Funnel, MedianOfTheTimes) {
  struct Case {
    std::vector<double> values;
    std::optional<double> median;
  };
  // The values are given unsorted on purpose. With an even count the two middle ones are averaged:
  // 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5. In the last row the 100 would pull a mean above 34, but
  // the median stays 2. No values give no median rather than 0.
  const std::vector<Case> cases = {{{}, std::nullopt},
                                   {{5.0}, 5.0},
                                   {{3.0, 1.0, 2.0}, 2.0},
                                   {{4.0, 1.0, 3.0, 2.0}, 2.5},
                                   {{1.0, 100.0, 2.0}, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(app::median(c.values), c.median);
  }
}

}  // namespace
}  // namespace fh
