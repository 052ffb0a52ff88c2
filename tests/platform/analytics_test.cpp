// The analytics journal (file and memory) and the two analytics services that write to it.

#include "platform/analytics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/attribution.h"
#include "platform/log.h"
#include "platform/social.h"
#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;
using namespace std::string_literals;

// Reads the bytes as they are, without newline translation. A file that cannot be opened gives an
// empty string, so a missing journal shows up as having no lines.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty line, and an unfinished last line is still returned: "a\nb" and
// "a\nb\n" both give two.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of the file, parsed; a line that is not JSON fails the test and reads as null.
std::vector<Json> journal_lines(const fs::path& file) {
  std::vector<Json> parsed;
  for (const std::string& line : split_lines(read_text(file))) {
    EXPECT_TRUE(Json::accept(line)) << "not JSON: " << line;
    // With exceptions turned off, a bad line still takes its place in the list, so the count and
    // the indices of the others stay right.
    parsed.push_back(Json::parse(line, nullptr, false));
  }
  return parsed;
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS.mmmZ", or nothing when it has another shape.
std::optional<double> parse_utc(const std::string& text) {
  static const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  // The shape is checked first because sscanf is laxer: it would accept missing digits and would
  // not notice text left over at the end.
  if (!std::regex_match(text, shape)) return std::nullopt;
  std::tm parts{};
  int millis = 0;
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
              &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis);
  // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm reads the parts as UTC where mktime would apply the local zone. The milliseconds go on
  // as a fraction: .250 adds 0.25.
  return static_cast<double>(timegm(&parts)) + millis / 1000.0;
}

double seconds_now() {
  return std::chrono::duration<double>(system_clock::now().time_since_epoch()).count();
}

// A local time zone far from UTC for the length of a test, so local time cannot pass for UTC.
class FarTimeZone {
 public:
  // The old value is copied into a string before setenv, which may invalidate the pointer getenv
  // returned. An unset TZ leaves old_ empty.
  FarTimeZone() {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    // POSIX zone strings count hours west of UTC as positive, so the minus sign puts this zone to
    // the east.
    setenv("TZ", "FAR-14", 1);  // UTC+14, spelt out so it needs no zone database
    // Makes the C library take up the changed variable now.
    tzset();
  }
  ~FarTimeZone() {
    // A variable that was unset is removed again, since an empty TZ is not the same as none.
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Each test gets a data folder of its own, gone again afterwards.
class AnalyticsFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string; dir_ is
    // taken from that string only after the call.
    std::string pattern = (fs::temp_directory_path() / "fieldhop-analytics-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot end the run from
    // inside TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Sets the data folder and leaves the rest of the configuration at its defaults.
  static World world_on(const fs::path& data_dir) {
    WorldConfig config;
    config.data_dir = data_dir;
    return World(std::move(config));
  }
  fs::path journal() const { return dir_ / "analytics.jsonl"; }

  fs::path dir_;
};

// Writes one call at a time and compares it at once with the file and with memory. The file is
// read while the world is still alive, so a journal that held lines back until shutdown would
// fail.
TEST_F(AnalyticsFile, EachCallIsAJsonLineInTheFileAtOnce) {
  // Set before the world is made, so a wall time written in local time would be 14 hours outside
  // the bounds checked below.
  const FarTimeZone far_away;
  World world = world_on(dir_);
  AnalyticsLog& log = world.service<AnalyticsLog>();
  // With a file to write to, records are not kept in memory unless asked for, and the second half
  // of the loop compares them.
  log.keep_records(true);
  EXPECT_EQ(log.file(), journal());
  EXPECT_TRUE(std::regex_match(log.session(), std::regex("[0-9a-f]{32}"))) << log.session();

  struct Call {
    const char* service;
    const char* event;
    std::string args;  // as the caller hands it over: JSON text
    Json written;
  };
  // The rows show how arguments are brought to one form: an object stays as it is, null and empty
  // text become an empty object, and any other JSON value or plain text is wrapped under "value".
  const std::vector<Call> calls = {
      {"game_analytics", "design", R"({"name": "Harvest:Wheat"})", {{"name", "Harvest:Wheat"}}},
      {"publisher", "game_start", "null", Json::object()},
      {"publisher", "game_start", "", Json::object()},
      {"social", "init", "[1, 2]", {{"value", {1, 2}}}},
      {"attribution", "start", R"({"token":"abc","n":2.5})", {{"token", "abc"}, {"n", 2.5}}},
      {"social", "init", "not json {", {{"value", "not json {"}}},
      // Broken UTF-8 is replaced, not thrown on: the line stays valid JSON.
      {"social", "init", "\xff", {{"value", "\xef\xbf\xbd"}}},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].event);
    // Moves the game clock on between calls, so a game time that was taken once and reused would
    // show.
    run_frames(world, 7);
    // The stamp has only milliseconds, so the lower bound is cut down the same way: a call at
    // 12.3456 s may be stamped 12.345, which is below the uncut reading.
    const double earliest = std::floor(seconds_now() * 1000.0) / 1000.0;
    log.write(calls[i].service, calls[i].event, calls[i].args);
    const double latest = seconds_now();

    const std::vector<Json> lines = journal_lines(journal());
    ASSERT_EQ(lines.size(), i + 1) << "one line per call, there before the world ends";
    const Json& line = lines.back();
    // Session, sequence, game time, wall time, service, event and args make seven; the count
    // catches a field added beside those checked below.
    EXPECT_EQ(line.size(), 7u) << line;
    EXPECT_EQ(line["session"], log.session());
    EXPECT_EQ(line["sequence"], i + 1);
    EXPECT_DOUBLE_EQ(line["game_time"].get<double>(), world.clock().time());
    EXPECT_EQ(line["service"], calls[i].service);
    EXPECT_EQ(line["event"], calls[i].event);
    EXPECT_EQ(line["args"], calls[i].written);
    const std::optional<double> wall = parse_utc(line["wall_time"].get<std::string>());
    ASSERT_TRUE(wall) << line["wall_time"];
    EXPECT_GE(*wall, earliest);
    EXPECT_LE(*wall, latest);

    // The record in memory must agree with the line field by field, including the very same wall
    // time text.
    const AnalyticsRecord& record = log.records().at(i);
    EXPECT_EQ(record.session, log.session());
    EXPECT_EQ(record.sequence, i + 1);
    EXPECT_DOUBLE_EQ(record.game_time, world.clock().time());
    EXPECT_EQ(record.wall_time, line["wall_time"]);
    EXPECT_EQ(record.service, calls[i].service);
    EXPECT_EQ(record.event, calls[i].event);
    EXPECT_EQ(args_of(record), calls[i].written);
  }
}

// Runs two worlds one after the other on the same folder, each journalling two events.
TEST_F(AnalyticsFile, RunsOnOneDataDirAppendTheirSessionsToOneFile) {
  std::string sessions[2];
  for (std::string& session : sessions) {
    // The world ends with each pass of the loop, so the second run finds a journal that has
    // already been closed.
    World world = world_on(dir_);
    PublisherAnalytics& publisher = world.service<PublisherAnalytics>();
    publisher.game_started();
    publisher.level_started(1, 1);
    session = world.service<AnalyticsLog>().session();
  }
  EXPECT_NE(sessions[0], sessions[1]);

  const std::vector<Json> lines = journal_lines(journal());
  ASSERT_EQ(lines.size(), 4u) << "the second run must not truncate the first";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Four lines, two for each run: i / 2 gives 0, 0, 1, 1 for the session, and i % 2 + 1 gives 1,
    // 2, 1, 2 for the sequence.
    EXPECT_EQ(lines[i]["session"], sessions[i / 2]);
    EXPECT_EQ(lines[i]["sequence"], i % 2 + 1) << "each session counts from 1";
  }
}

TEST_F(AnalyticsFile, ALineCutOffByAnEarlierRunDoesNotSpoilTheNextOne) {
  const std::string cut = R"({"session":"dead","sequence":7,"ev)";
  // The temporary stream closes at the end of this statement, so the cut line, which has no
  // newline, is on disk before the world opens the journal.
  std::ofstream(journal(), std::ios::binary) << cut;

  World world = world_on(dir_);
  world.service<PublisherAnalytics>().game_started();

  // Split without parsing, since the first line is not JSON. Finding two lines shows that a line
  // break was put in before the new record.
  const std::vector<std::string> lines = split_lines(read_text(journal()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], cut) << "what was there is kept as it was";
  EXPECT_EQ(Json::parse(lines[1])["event"], "game_start");
}

// The journal's path holds something other than a plain file of the game's: it is moved aside whole
// (the log names both paths), a fresh journal is started, and nothing outside the data folder is
// written or waited on.
TEST_F(AnalyticsFile, AForeignThingAtTheJournalsPathIsMovedAsideNeverWrittenThrough) {
  // Lies beside the data folder and not in it, so a write that followed a link would show up here.
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  struct Case {
    const char* label;
    const char* kind;  // as the log line names it
    // `make` puts the foreign thing at the journal's path before the world starts; `still_there`
    // is given the path it was moved to afterwards.
    std::function<void(const fs::path& journal)> make;
    std::function<void(const fs::path& moved)> still_there;  // what was there is kept as it was
  };
  const std::string bystander = "someone else's file\n";
  const std::vector<Case> cases = {
      {"a link to a file outside", "a symbolic link to",
       [&](const fs::path& journal) {
         std::ofstream(outside / "passwd", std::ios::binary) << bystander;
         fs::create_symlink(outside / "passwd", journal);
       },
       [&](const fs::path& moved) {
         EXPECT_EQ(fs::read_symlink(moved), outside / "passwd");
         EXPECT_EQ(read_text(outside / "passwd"), bystander) << "written through the link";
       }},
      {"a link to nowhere yet", "a symbolic link to",
       [&](const fs::path& journal) { fs::create_symlink(outside / "made-by-the-link", journal); },
       [&](const fs::path& moved) {
         EXPECT_TRUE(fs::is_symlink(moved));
         EXPECT_FALSE(fs::exists(outside / "made-by-the-link")) << "the link's target was created";
       }},
      {"a FIFO", "a FIFO", [](const fs::path& journal) { ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0); },
       [](const fs::path& moved) { EXPECT_EQ(fs::status(moved).type(), fs::file_type::fifo); }},
      {"a folder", "a folder",
       [&](const fs::path& journal) {
         fs::create_directories(journal);
         std::ofstream(journal / "inside", std::ios::binary) << bystander;
       },
       [&](const fs::path& moved) { EXPECT_EQ(read_text(moved / "inside"), bystander); }},
      {"a hard link to a file outside", "a file with another name",
       [&](const fs::path& journal) {
         std::ofstream(outside / "shared", std::ios::binary) << bystander;
         fs::create_hard_link(outside / "shared", journal);
       },
       [&](const fs::path& moved) {
         EXPECT_EQ(read_text(moved), bystander);
         EXPECT_EQ(read_text(outside / "shared"), bystander) << "written through the other name";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path data_dir = dir_ / "data";
    // Each case begins with an empty data folder. The outside folder stays, and the cases use
    // different names in it.
    fs::remove_all(data_dir);
    fs::create_directories(data_dir);
    const fs::path file = data_dir / "analytics.jsonl";
    c.make(file);

    // Opening a FIFO to read from it waits for a writer: should the world try, this one comes after a
    // while, so that the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable made;
    bool world_made = false;
    bool rescued = false;
    // Returns as soon as the world is reported made. Only after 20 seconds without that report
    // does it set `rescued` and open the path for writing, which releases a reader stuck on the
    // FIFO. The predicate covers a report that comes before the wait has begun.
    std::thread rescue([&] {
      std::unique_lock lock(mutex);
      if (made.wait_for(lock, std::chrono::seconds(20), [&] { return world_made; })) return;
      rescued = true;
      // With O_NONBLOCK, opening a FIFO that has no reader fails at once, so the rescue thread
      // cannot get stuck itself.
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    });
    // Starts before the world does, because the move is logged while the world starts or writes.
    log::Capture capture;
    {
      World world = world_on(data_dir);
      {
        // The flag is set under the mutex so that the waiting thread cannot test it, miss the
        // change and then sleep through the notification.
        std::lock_guard lock(mutex);
        world_made = true;
      }
      made.notify_one();
      world.service<PublisherAnalytics>().game_started();
      EXPECT_EQ(world.service<AnalyticsLog>().file(), file);
    }
    // Joining first makes it sound to read `rescued` below without the lock.
    rescue.join();
    EXPECT_FALSE(rescued) << "start-up waited on what was at the journal's path";

    std::vector<fs::path> moved;
    // Collects the names that begin with the prefix, since rfind from position 0 matches only at
    // the start. Exactly one is expected: the foreign thing is moved once, under a new name.
    for (const auto& entry : fs::directory_iterator(data_dir))
      if (entry.path().filename().string().rfind("analytics.jsonl.foreign-", 0) == 0)
        moved.push_back(entry.path());
    ASSERT_EQ(moved.size(), 1u);
    c.still_there(moved[0]);
    // symlink_status does not follow links, so a link that leads to a regular file would not pass
    // as a fresh journal.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "a fresh journal of the game's own";
    const std::vector<Json> lines = journal_lines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "game_start");

    bool named = false;
    // One single line has to hold the journal's path, the new path and the kind; three lines with
    // one of them each would not do.
    for (const log::Capture::Line& line : capture.lines())
      named = named || (line.text.find(file.string()) != std::string::npos &&
                        line.text.find(moved[0].string()) != std::string::npos &&
                        line.text.find(c.kind) != std::string::npos);
    EXPECT_TRUE(named) << "no log line names " << file << ", " << c.kind << " and " << moved[0];
  }
}

TEST_F(AnalyticsFile, WithoutADataDirNothingIsWritten) {
  // Run from inside the test's folder, so a file made relative to the working folder shows up there.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  {
    // A default world has no data folder, so file() is empty and the journal lives in memory
    // alone.
    World world;
    AnalyticsLog& log = world.service<AnalyticsLog>();
    log.keep_records(false);  // not asked for, but memory is the only copy
    log.write("publisher", "game_start", "{}");
    EXPECT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.lines(), 1u);
    EXPECT_TRUE(log.file().empty());
  }
  // Changed back only after the world has ended, so a file written during shutdown would still
  // land in the test's folder and be found by the check below.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(AnalyticsFile, AnUnwritableDataDirLogsOneErrorAndKeepsTheRecords) {
  // A plain file in the parent's place makes creating the folder fail for every user, root
  // included, whom a permission bit would not stop.
  std::ofstream(dir_ / "plain") << "a file where the data folder's parent should be";
  const fs::path data_dir = dir_ / "plain" / "data";
  log::Capture capture;

  World world = world_on(data_dir);
  GameAnalytics& analytics = world.service<GameAnalytics>();
  analytics.initialize();
  analytics.design_event("first");
  analytics.design_event("second");

  // Three events go through the failed journal, yet one error naming the path is expected, not one
  // for each call.
  int errors = 0;
  for (const log::Capture::Line& line : capture.lines())
    if (line.level == log::Level::Error) {
      ++errors;
      EXPECT_NE(line.text.find((data_dir / "analytics.jsonl").string()), std::string::npos) << line.text;
    }
  EXPECT_EQ(errors, 1);
  const AnalyticsLog& log = world.service<AnalyticsLog>();
  EXPECT_TRUE(log.file().empty());
  // The initialize call is the first record, so the two design events are at 1 and 2.
  ASSERT_EQ(log.records().size(), 3u);
  EXPECT_EQ(args_of(log.records()[2])["name"], "second");
}

// A journal that cannot be written keeps its records in memory, but not without end: the latest ones
// stay, and what went is said.
TEST_F(AnalyticsFile, MemoryHoldsABoundedBacklogAndSaysWhatWentWithoutAFile) {
  std::ofstream(dir_ / "plain") << "a file where the data folder's parent should be";
  log::Capture capture;
  constexpr std::size_t kMost = AnalyticsLog::kMostRecords;
  // Enough calls to pass the limit several times over, with 7 more so that the total is not a
  // multiple of it.
  constexpr std::uint64_t kCalls = 3 * kMost + 7;
  {
    World world = world_on(dir_ / "plain" / "data");
    const AnalyticsLog& log = world.service<AnalyticsLog>();
    GameAnalytics& analytics = world.service<GameAnalytics>();
    for (std::uint64_t i = 1; i <= kCalls; ++i) analytics.design_event("Call:" + std::to_string(i));

    EXPECT_EQ(log.lines(), kCalls);
    EXPECT_LE(log.records().size(), kMost);
    // Records may be dropped in blocks, so the number held can fall below the limit, but not below
    // half of it.
    EXPECT_GE(log.records().size(), kMost / 2);
    EXPECT_EQ(log.dropped() + log.records().size(), kCalls) << "every record kept or counted as gone";
    // Only the oldest may go: with 10 dropped, the first one kept has sequence 11.
    EXPECT_EQ(log.records().front().sequence, log.dropped() + 1);
    EXPECT_EQ(args_of(log.records().back())["name"], "Call:" + std::to_string(kCalls)) << "the latest stay";
    EXPECT_EQ(log.count("game_analytics", "design"), kCalls) << "the counts are of every call";
  }
  // Counted after the inner block, because the last warning comes as the world ends.
  int warnings = 0;
  bool told_at_the_end = false;
  for (const log::Capture::Line& line : capture.lines()) {
    if (line.level != log::Level::Warning) continue;
    ++warnings;
    told_at_the_end = told_at_the_end || line.text.find("records were written nowhere") != std::string::npos;
  }
  EXPECT_EQ(warnings, 2) << "one when dropping begins, one at the end, not one per drop";
  EXPECT_TRUE(told_at_the_end);

  // Records asked for beside a file are bounded the same way, but the file holds them all: nothing to
  // warn of.
  log::Capture quiet;
  {
    // Uses a folder that can be created, unlike the one above, so the same number of calls now
    // reaches a file.
    World world = world_on(dir_ / "data");
    AnalyticsLog& log = world.service<AnalyticsLog>();
    log.keep_records(true);
    for (std::uint64_t i = 1; i <= kCalls; ++i) world.service<GameAnalytics>().design_event("Call");
    EXPECT_LE(log.records().size(), kMost);
    // Shows that the limit was reached here too, so the lack of warnings below is not just a
    // matter of too few calls.
    EXPECT_GT(log.dropped(), 0u);
  }
  EXPECT_EQ(journal_lines(dir_ / "data" / "analytics.jsonl").size(), kCalls);
  for (const log::Capture::Line& line : quiet.lines())
    EXPECT_NE(line.level, log::Level::Warning) << line.text;
}

// Sends awkward names through design_event and reads them back from the file and from memory,
// where both must give the same text.
TEST_F(AnalyticsFile, NamesOfAnyTextAreWrittenAsValidJson) {
  struct Case {
    const char* label;
    std::string name;
    std::string read_back;
  };
  // The control bytes use the s suffix because a string built from a plain char pointer would end
  // at the embedded NUL. In the broken text each of the two bad bytes becomes its own U+FFFD.
  const std::vector<Case> cases = {
      {"quotes and escapes", "say \"hi\" \\ then\nnew line\ttab", "say \"hi\" \\ then\nnew line\ttab"},
      {"control bytes", "nul\0 and \x01\x1f"s, "nul\0 and \x01\x1f"s},
      {"non-ASCII", "Größe 收获 🚜", "Größe 收获 🚜"},
      {"broken UTF-8", "bad \xff\xfe end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
  };
  World world = world_on(dir_);
  world.service<AnalyticsLog>().keep_records(true);
  GameAnalytics& analytics = world.service<GameAnalytics>();
  analytics.initialize();
  for (const Case& c : cases) analytics.design_event(c.name);

  const std::vector<Json> lines = journal_lines(journal());
  // The extra line is the initialize call, which is why the loop reads at i + 1.
  ASSERT_EQ(lines.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(lines[i + 1]["args"]["name"], cases[i].read_back);
    EXPECT_EQ(args_of(world.service<AnalyticsLog>().records()[i + 1])["name"], cases[i].read_back)
        << "memory keeps the arguments as the file has them";
  }
}

// A long run, as the game journals one: the file has every line, memory only the counts.
TEST_F(AnalyticsFile, ALongRunOnAFileKeepsCountsNotRecords) {
  // Divisible by both 3 and 5, so the divided counts below are exact: 100 failed shows, 200 shows
  // and 60 attribution events.
  constexpr int kLevels = 300;
  World world = world_on(dir_);
  GameAnalytics& analytics = world.service<GameAnalytics>();
  PublisherAnalytics& publisher = world.service<PublisherAnalytics>();
  analytics.initialize();
  publisher.game_started();
  for (int level = 1; level <= kLevels; ++level) {
    publisher.level_started(level, 1);
    analytics.design_event("Level:" + std::to_string(level) + ":Started");
    run_frames(world, 2);
    analytics.ad_event(GAAdAction::Loaded, GAAdType::Interstitial, "local_ads", "after_level");
    analytics.ad_event(level % 3 == 0 ? GAAdAction::FailedShow : GAAdAction::Show, GAAdType::Interstitial,
                       "local_ads", "after_level");
    if (level % 5 == 0)
      world.service<AnalyticsLog>().write("attribution", "track_event", Json{{"level", level}}.dump());
    publisher.level_completed(level, 1);
  }

  struct Kind {
    const char* service;
    const char* event;
    std::uint64_t lines;
  };
  // The last row asks about an event that was not written, so a pair the journal does not know has
  // to count as 0 in memory and in the file.
  const std::vector<Kind> kinds = {
      {"game_analytics", "initialize", 1},         {"publisher", "game_start", 1},
      {"publisher", "level_start", kLevels},       {"publisher", "level_complete", kLevels},
      {"game_analytics", "design", kLevels},       {"game_analytics", "ad", 2 * kLevels},
      {"attribution", "track_event", kLevels / 5}, {"publisher", "never_sent", 0},
  };
  std::uint64_t total = 0;
  // Adds up to 1562 lines, 1502 from the game and publisher services and 60 from attribution.
  for (const Kind& kind : kinds) total += kind.lines;

  const AnalyticsLog& log = world.service<AnalyticsLog>();
  EXPECT_TRUE(log.records().empty()) << "not asked for, and the file holds them";
  EXPECT_EQ(log.lines(), total);
  // The ad counts are split by action although the journal counts the ads as one event, so they
  // are checked apart from the table.
  EXPECT_EQ(analytics.ad_events(GAAdAction::Loaded), std::uint64_t{kLevels});
  EXPECT_EQ(analytics.ad_events(GAAdAction::Show), std::uint64_t{kLevels - kLevels / 3});
  EXPECT_EQ(analytics.ad_events(GAAdAction::FailedShow), std::uint64_t{kLevels / 3});
  EXPECT_EQ(analytics.ad_events(GAAdAction::RewardReceived), 0u);

  const std::vector<Json> lines = journal_lines(journal());
  ASSERT_EQ(lines.size(), total);
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i]["sequence"], i + 1) << "every line, in order";
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.service) + ":" + kind.event);
    // Counts the parsed lines afresh, so the journal's own counter is compared with what the file
    // really holds.
    const auto in_file = std::count_if(lines.begin(), lines.end(), [&](const Json& line) {
      return line["service"] == kind.service && line["event"] == kind.event;
    });
    EXPECT_EQ(static_cast<std::uint64_t>(in_file), kind.lines);
    EXPECT_EQ(log.count(kind.service, kind.event), kind.lines);
  }
}

// Switches record keeping on and off around two of four events. The two are still held after the
// switch off, with their original sequence numbers 2 and 3, while the counts and the file cover
// all four.
TEST_F(AnalyticsFile, RecordsAskedForAreKeptFromThenOn) {
  World world = world_on(dir_);
  AnalyticsLog& log = world.service<AnalyticsLog>();
  GameAnalytics& analytics = world.service<GameAnalytics>();
  analytics.design_event("before");
  log.keep_records(true);
  analytics.design_event("asked");
  analytics.design_event("asked too");
  log.keep_records(false);
  analytics.design_event("after");

  std::vector<std::pair<std::uint64_t, std::string>> kept;
  for (const AnalyticsRecord& r : log.records()) kept.emplace_back(r.sequence, args_of(r)["name"]);
  EXPECT_EQ(kept, (std::vector<std::pair<std::uint64_t, std::string>>{{2, "asked"}, {3, "asked too"}}));
  EXPECT_EQ(log.lines(), 4u);
  EXPECT_EQ(log.count("game_analytics", "design"), 4u);
  EXPECT_EQ(journal_lines(journal()).size(), 4u);
}

// Four services write to a world without a data folder, which keeps its records without being
// asked, and the lines must share one session and one run of sequence numbers.
TEST(AnalyticsLog, EveryServiceWritesToTheWorldsOneJournal) {
  World world;
  world.service<GameAnalytics>().design_event("a");
  // At half speed 30 frames, half a second of frame time, add 0.25 s of game time, which gives the
  // 0.25 and 0.5 expected below.
  world.clock().set_time_scale(0.5f);  // game time, not real time, goes into the records
  run_frames(world, 30);
  world.service<PublisherAnalytics>().game_started();
  world.service<Attribution>().create_config("abc123def456", AttributionEnvironment::Sandbox, false);
  run_frames(world, 30);
  world.service<Social>().activate_app();

  const std::vector<AnalyticsRecord>& records = world.service<AnalyticsLog>().records();
  ASSERT_EQ(records.size(), 4u);
  const char* services[] = {"game_analytics", "publisher", "attribution", "social"};
  const double game_times[] = {0.0, 0.25, 0.25, 0.5};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].service, services[i]);
    EXPECT_EQ(records[i].sequence, i + 1);
    EXPECT_EQ(records[i].session, records[0].session);
    EXPECT_NEAR(records[i].game_time, game_times[i], 1e-9);
  }
}

// --- Game analytics -----------------------------------------------------------------------------------

TEST(GameAnalytics, DesignAndAdEventArgs) {
  World world;
  GameAnalytics& analytics = world.service<GameAnalytics>();
  analytics.initialize();
  EXPECT_TRUE(analytics.initialized());

  // Pairs each enum value with the text the journal must hold for it, so a renamed or swapped
  // string is caught.
  struct AdCase {
    GAAdAction action;
    GAAdType type;
    const char* action_name;
    const char* type_name;
  };
  const AdCase ads[] = {
      {GAAdAction::Loaded, GAAdType::Interstitial, "loaded", "interstitial"},
      {GAAdAction::Show, GAAdType::RewardedVideo, "show", "rewarded_video"},
      {GAAdAction::FailedShow, GAAdType::Interstitial, "failed_show", "interstitial"},
      {GAAdAction::RewardReceived, GAAdType::RewardedVideo, "reward_received", "rewarded_video"},
  };
  analytics.design_event("Upgrade:Speed:3");
  for (const AdCase& ad : ads) analytics.ad_event(ad.action, ad.type, "local_ads", "after_level");

  const std::vector<AnalyticsRecord>& records = world.service<AnalyticsLog>().records();
  // The two extra records are the initialize call and the design event, so the ad events start at
  // index 2.
  ASSERT_EQ(records.size(), 2 + std::size(ads));
  EXPECT_EQ(records[0].event, "initialize");
  EXPECT_EQ(records[1].service, "game_analytics");
  EXPECT_EQ(records[1].event, "design");
  EXPECT_EQ(args_of(records[1]), Json({{"name", "Upgrade:Speed:3"}}));
  for (std::size_t i = 0; i < std::size(ads); ++i) {
    SCOPED_TRACE(ads[i].action_name);
    EXPECT_EQ(records[i + 2].event, "ad");
    // Compares the whole object, so an added field fails as well as a wrong one.
    EXPECT_EQ(args_of(records[i + 2]), Json({{"action", ads[i].action_name},
                                             {"ad_type", ads[i].type_name},
                                             {"sdk", "local_ads"},
                                             {"placement", "after_level"}}));
  }
}

TEST(GameAnalytics, EventsBeforeInitializeAreJournalledAndMarked) {
  World world;
  GameAnalytics& analytics = world.service<GameAnalytics>();
  analytics.design_event("early");
  analytics.ad_event(GAAdAction::Loaded, GAAdType::Interstitial, "sdk", "start");
  EXPECT_FALSE(analytics.initialized());
  analytics.initialize();
  analytics.design_event("late");
  // A second call is journalled like the first and leaves the service initialised: the event after
  // it carries no mark.
  analytics.initialize();
  EXPECT_TRUE(analytics.initialized());
  analytics.design_event("later");

  const std::vector<AnalyticsRecord>& records = world.service<AnalyticsLog>().records();
  // Joins each event with its mark in one string, so a single comparison covers the order, the
  // names and which events came early.
  std::vector<std::string> seen;
  for (const AnalyticsRecord& r : records)
    seen.push_back(r.event + (args_of(r).value("before_initialize", false) ? " (early)" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"design (early)", "ad (early)", "initialize", "design",
                                            "initialize", "design"}));
  EXPECT_FALSE(args_of(records[3]).contains("before_initialize")) << "absent, not false, once initialised";
}

// --- Publisher analytics ------------------------------------------------------------------------------

TEST(PublisherAnalytics, GameAndLevelEventsCarryOnlyWhatWasGiven) {
  World world;
  PublisherAnalytics& publisher = world.service<PublisherAnalytics>();
  publisher.game_started();
  publisher.level_started(3, 2);
  publisher.level_completed(3, 2);
  // Level 0 and attempt -1 have to be written as given, neither corrected nor left out.
  publisher.level_started(0, -1);

  const std::vector<AnalyticsRecord>& records = world.service<AnalyticsLog>().records();
  ASSERT_EQ(records.size(), 4u);
  // The arguments are compared as whole objects, so game_start must have none and the level events
  // nothing beyond level and attempt.
  const std::pair<const char*, Json> expected[] = {
      {"game_start", Json::object()},
      {"level_start", {{"level", 3}, {"attempt", 2}}},
      {"level_complete", {{"level", 3}, {"attempt", 2}}},
      {"level_start", {{"level", 0}, {"attempt", -1}}},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].service, "publisher");
    EXPECT_EQ(records[i].event, expected[i].first);
    EXPECT_EQ(args_of(records[i]), expected[i].second);
  }
}

}  // namespace
}  // namespace fh::test
