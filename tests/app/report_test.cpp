// `fieldhop report`: the journal's figures as aligned text and as one self-contained page, what the
// command does with a folder it is pointed at (nothing but read it), a real run of the bot told back
// the same as the bot tells it, and the page as a real browser draws it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/funnel.h"
#include "app/journal_reader.h"
#include "app/report_html.h"
#include "app/report_svg.h"
#include "app/report_text.h"
#include "fieldhop_process.h"
#include "tests/picture.h"
#include "tests/platform/prefs_files.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::run_fieldhop;
using test::snapshot;
using test::TempDir;
using testing::HasSubstr;

const fs::path kJournals = fs::path(FIELDHOP_FIXTURES_DIR) / "Journals";
const fs::path kFixture = kJournals / "four_sessions.jsonl";

struct Read {
  app::Journal journal;
  app::Figures figures;
};

Read read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  Read r;
  r.figures = app::work_out_figures(in, r.journal);
  return r;
}

std::string text_report(const Read& r, const std::string& source) {
  std::ostringstream out;
  app::write_report_text(r.figures, source, out);
  return out.str();
}

// A data folder holding a copy of the fixture as its journal.
fs::path folder_with_fixture(const TempDir& dir) {
  const fs::path data = dir.path() / "profile";
  fs::create_directories(data);
  fs::copy_file(kFixture, app::journal_file(data));
  return data;
}

// --- The text -------------------------------------------------------------------------------------------

// The whole text, as a person reads it in a terminal: the known answers of the fixture (worked out in
// funnel_test.cpp) in tables whose columns line up.
TEST(ReportText, TheFixtureAsAlignedTables) {
  const std::string text = text_report(read(kFixture), "four_sessions.jsonl");
  EXPECT_EQ(text, read_bytes(kJournals / "four_sessions.txt"));

  // Every row of a table ends where its heading ends (the last column is always a number), so the
  // numbers stand under their titles. Blocks are parted by blank lines: the source line first, the notes
  // last, a title and its table between.
  std::vector<std::vector<std::string>> blocks(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back().push_back(line);
  }
  ASSERT_EQ(blocks.size(), 6u);
  for (std::size_t b = 1; b + 1 < blocks.size(); ++b) {
    SCOPED_TRACE(blocks[b][0]);
    ASSERT_GE(blocks[b].size(), 3u);  // title, heading, a row at least
    for (std::size_t row = 2; row < blocks[b].size(); ++row)
      EXPECT_EQ(blocks[b][row].size(), blocks[b][1].size()) << blocks[b][row];
  }
}

// --- The page -------------------------------------------------------------------------------------------

// Why the page's elements do not nest as HTML wants (each closed in the order opened, the void ones
// never); empty when they do. Raw text inside <style> is skipped, as a browser skips it.
std::string nesting_problem(const std::string& page) {
  static const std::vector<std::string> kVoid = {"meta", "br", "hr", "img", "input", "link"};
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = page.find('<', at)) != std::string::npos) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) return "a tag never ends, at " + std::to_string(at);
    const std::string tag = page.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.rfind("!DOCTYPE", 0) == 0) continue;
    if (tag.front() == '/') {
      const std::string name = tag.substr(1);
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
      open.pop_back();
      continue;
    }
    const std::string name = tag.substr(0, tag.find_first_of(" \n/"));
    if (tag.back() == '/' || std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end()) continue;
    open.push_back(name);
    if (name == "style") {
      at = page.find("</style>", at);
      if (at == std::string::npos) return "<style> never closes";
    }
  }
  if (!open.empty()) return "<" + open.back() + "> never closes";
  return {};
}

// A page is long: a failed check names what it looked for, not the whole page.
bool contains(const std::string& page, const std::string& part) {
  return page.find(part) != std::string::npos;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(ReportPage, IsWellFormedSelfContainedAndEscaped) {
  const Read r = read(kFixture);
  // A path with the characters HTML gives a meaning: it is shown, never read as markup.
  const std::string page = app::report_html(r.figures, "/data/<b>Tom & Jerry's</b>", r.journal);

  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_EQ(nesting_problem(page), "");
  for (const char* once :
       {"<html", "<head>", "<body>", "<main>", "<style>", "<title>", "<meta charset=\"utf-8\">"})
    EXPECT_EQ(occurrences(page, once), 1u) << once;
  // The funnel, the time per level and the ad flow.
  EXPECT_EQ(occurrences(page, "<svg "), 3u);
  EXPECT_EQ(occurrences(page, "<svg "), occurrences(page, "</svg>"));

  // Nothing from anywhere else: no address, no script, no file it would fetch.
  for (const char* outside : {"http:", "https:", "//", "<script", "src=", "href=", "url(", "@import", "<link",
                              "<img", "@font-face"})
    EXPECT_FALSE(contains(page, outside)) << outside;

  EXPECT_TRUE(contains(page, "/data/&lt;b&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;"));
  EXPECT_FALSE(contains(page, "<b>Tom"));
  // Every & starts an entity the page means.
  const std::regex stray_ampersand("&(?!(amp|lt|gt|quot|#39);)");
  EXPECT_FALSE(std::regex_search(page, stray_ampersand));

  // The figures are there, and the lines left out with their numbers and reasons.
  EXPECT_TRUE(contains(page,
                       "<td class=\"text\">Level 1</td><td>4</td><td>3</td><td>3</td><td>4</td>"
                       "<td>1-3</td><td>20.0 s</td><td>60.0 s</td>"));
  EXPECT_TRUE(contains(page, "<li>line 43: not a journal line: an unknown field &quot;amount&quot;</li>"));
  EXPECT_TRUE(contains(page, "<li>line 66: torn: the journal ends part-way"));
  EXPECT_TRUE(contains(page, "Coins spent are not shown"));
}

TEST(ReportPage, AJournalWithNoLevelsStillMakesAPage) {
  TempDir dir;
  const fs::path journal = dir.path() / "analytics.jsonl";
  test::write_bytes(journal, "not a line of ours\n");
  const Read r = read(journal);
  const std::string page = app::report_html(r.figures, journal.string(), r.journal);
  EXPECT_EQ(nesting_problem(page), "");
  EXPECT_TRUE(contains(page, "No level was started."));
  EXPECT_TRUE(contains(page, "The journal holds no session."));
  EXPECT_EQ(occurrences(page, "<svg "), 1u);  // the ad flow, all at 0
}

// --- The command ----------------------------------------------------------------------------------------

TEST(ReportCommand, ReadsTheJournalAndChangesNothing) {
  TempDir dir;
  const fs::path data = folder_with_fixture(dir);
  const std::string before = snapshot(dir.path());
  const auto run = run_fieldhop({"report", "--data-dir", data.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, text_report(read(kFixture), app::journal_file(data).string()));
  // Each line left out, by its place in the file, on stderr.
  for (const char* place : {":12: not JSON", ":24: repeats line 10", ":43: not a journal line",
                            ":49: not a journal", ":53: torn", ":54: not a journal line", ":66: torn"})
    EXPECT_THAT(run.err, HasSubstr(app::journal_file(data).string() + place));
  EXPECT_EQ(snapshot(dir.path()), before);
}

// Lines left out are named a few of each kind, then summed up, and a line past the longest is refused
// by its length without being read into memory: a journal of garbage gives a screenful, not a flood.
TEST(ReportCommand, SumsUpTheLinesItLeavesOutAndRefusesOverlongOnes) {
  TempDir dir;
  const fs::path data = folder_with_fixture(dir);
  const fs::path journal = app::journal_file(data);
  std::string added;
  for (int i = 0; i < 500; ++i) added += "garbage\n";
  added += std::string(app::kLongestJournalLine + 1, '{') + "\n";
  std::string text = read_bytes(kFixture);
  // Before the fixture's last line, which it leaves torn.
  text.insert(text.rfind('\n', text.size() - 2) + 1, added);
  test::write_bytes(journal, text);

  const auto run = run_fieldhop({"report", "--data-dir", data.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("567 lines read, 508 skipped"));
  std::vector<std::string> lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find(": not JSON: it stops") != std::string::npos;
                          }),
            10);
  EXPECT_THAT(run.err, HasSubstr(journal.string() + ": not JSON: and 491 more like it\n"));
  EXPECT_THAT(run.err, HasSubstr(journal.string() + ":566: too long: 65,537 characters, past the 65,536 a "
                                                    "journal line may have; left out unread\n"));
  EXPECT_THAT(run.err, HasSubstr(journal.string() + ":567: torn"));
  EXPECT_LE(lines.size(), 20u);
}

TEST(ReportCommand, WritesThePageWholeInPlaceOfAnOldOne) {
  TempDir dir;
  const fs::path data = folder_with_fixture(dir);
  const fs::path pages = dir.path() / "pages";
  fs::create_directories(pages);
  const fs::path page = pages / "report.html";
  test::write_bytes(page, "an older report");
  const std::string journal_before = snapshot(data);

  const auto run = run_fieldhop({"report", "--data-dir", data.string(), "--out", page.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(page.string()));
  const Read r = read(kFixture);
  EXPECT_EQ(read_bytes(page), app::report_html(r.figures, app::journal_file(data).string(), r.journal));
  // Nothing beside it: the temporary file it was written as is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(pages), fs::directory_iterator{}), 1);
  EXPECT_EQ(snapshot(data), journal_before);
}

TEST(ReportCommand, RefusesWhatItCannotDoNamingWhy) {
  TempDir dir;
  const fs::path data = folder_with_fixture(dir);
  fs::create_directories(dir.path() / "empty");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> err;  // each somewhere in stderr
  };
  const std::vector<Case> cases = {
      {"no data folder",
       {"report", "--data-dir", dir.arg("never-played")},
       {"no analytics journal at " + dir.arg("never-played/analytics.jsonl"), "nothing has been played"}},
      {"a data folder without a journal",
       {"report", "--data-dir", dir.arg("empty")},
       {"no analytics journal at " + dir.arg("empty/analytics.jsonl")}},
      {"a page in a folder that is not there",
       {"report", "--data-dir", data.string(), "--out", dir.arg("no-such/report.html")},
       {"there is no folder " + dir.arg("no-such")}},
      {"a page where a folder is",
       {"report", "--data-dir", data.string(), "--out", dir.arg("empty")},
       {"--out " + dir.arg("empty") + " names a folder"}},
      {"a page without a name",
       {"report", "--data-dir", data.string(), "--out", ""},
       {"--out names no file"}},
      {"a page named like a folder",
       {"report", "--data-dir", data.string(), "--out", dir.arg("no-such") + "/"},
       {"names a folder"}},
      {"a flag that steers play", {"report", "--data-dir", data.string(), "--seed", "3"}, {"--seed"}},
  };
  const std::string before = snapshot(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto run = run_fieldhop(c.args);
    EXPECT_NE(run.exit_code, 0);
    for (const std::string& words : c.err) EXPECT_THAT(run.err, HasSubstr(words));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir.path()), before);
  }
  // A journal folder named like the file is no journal either.
  fs::create_directories(dir.path() / "odd" / "analytics.jsonl");
  const auto run = run_fieldhop({"report", "--data-dir", dir.arg("odd")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("is not a file"));
}

// The page replaces only a page: a link (wherever it points), a FIFO or a device at --out stays what it
// was, and the refusal names it.
TEST(ReportCommand, LeavesAnythingButARegularFileAtTheOutPathAsItIs) {
  TempDir dir;
  const fs::path data = folder_with_fixture(dir);
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  test::write_bytes(outside / "notes.txt", "the player's notes");
  struct Case {
    const char* label;
    std::function<bool(const fs::path&)> make;  // false when this machine cannot make one
    const char* words;
  };
  const std::vector<Case> cases = {
      {"a link to a file",
       [&](const fs::path& page) {
         fs::create_symlink(outside / "notes.txt", page);
         return true;
       },
       "is a symbolic link"},
      {"a link to nothing",
       [&](const fs::path& page) {
         fs::create_symlink(outside / "new.html", page);
         return true;
       },
       "is a symbolic link"},
      {"a FIFO", [](const fs::path& page) { return ::mkfifo(page.c_str(), 0644) == 0; }, "is a FIFO"},
      {"a device",
       [](const fs::path& page) { return ::mknod(page.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "is a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path page = dir.path() / (std::string(c.label) + ".html");
    if (!c.make(page)) continue;
    const fs::file_type type = fs::symlink_status(page).type();
    const auto run = run_fieldhop({"report", "--data-dir", data.string(), "--out", page.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(page.string() + " " + c.words));
    EXPECT_EQ(fs::symlink_status(page).type(), type);
  }
  EXPECT_EQ(read_bytes(outside / "notes.txt"), "the player's notes");
  EXPECT_FALSE(fs::exists(outside / "new.html"));
}

TEST(ReportCommand, HelpNamesItAndItsFlags) {
  const auto help = run_fieldhop({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(std::regex_search(help.out, std::regex("\n +report +[A-Z][a-z]+ "))) << help.out;
  const auto report_help = run_fieldhop({"report", "--help"});
  EXPECT_EQ(report_help.exit_code, 0);
  for (const char* flag : {"--data-dir DIR", "--out FILE.html"})
    EXPECT_TRUE(std::regex_search(report_help.out, std::regex(std::string("\n +") + flag + " +[A-Z][a-z]+ ")))
        << flag << " in:\n"
        << report_help.out;
}

// --- A real run -----------------------------------------------------------------------------------------

// What the bot says at the end of its run (app/autoplay_summary.cpp).
struct BotSummary {
  int levels_completed = -1, ads_shown = -1, ads_failed = -1, speed = -1, spike = -1, harvesters = -1;
  std::size_t events = 0;
};

BotSummary summary_of(const std::string& out) {
  BotSummary s;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("levels completed: (\\d+)"))) s.levels_completed = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex("ads shown: (\\d+), failed: (\\d+)")))
    s.ads_shown = std::stoi(m[1]), s.ads_failed = std::stoi(m[2]);
  if (std::regex_search(out, m, std::regex("analytics events: (\\d+)"))) s.events = std::stoul(m[1]);
  if (std::regex_search(out, m, std::regex("upgrades bought: speed (\\d+), spike (\\d+)")))
    s.speed = std::stoi(m[1]), s.spike = std::stoi(m[2]);
  if (std::regex_search(out, m, std::regex("harvesters bought:(.*)\n"))) {
    std::istringstream names(m[1].str());
    s.harvesters = 0;
    for (std::string name; names >> name;) s.harvesters += name != "none";
  }
  return s;
}

// Two runs of the bot on one folder, with ads that fail to load and to show; the second run has the
// coins for a harvester. The report of the journal tells each run as its own summary told it.
TEST(ReportOfARealRun, AgreesWithTheBotsSummaries) {
  TempDir dir;
  const std::string data = dir.arg("profile");
  std::vector<BotSummary> bots;
  for (const char* seed : {"11", "12"}) {
    const auto bot =
        run_fieldhop({"--headless", "--autoplay", "--levels", "4", "--seed", seed, "--ad-fill-rate", "0.5",
                      "--ad-show-failure-rate", "0.3", "--data-dir", data});
    ASSERT_EQ(bot.exit_code, 0) << bot.err;
    bots.push_back(summary_of(bot.out));
    ASSERT_EQ(bots.back().levels_completed, 4) << bot.out;
  }

  const fs::path journal = app::journal_file(data);
  const Read r = read(journal);
  EXPECT_TRUE(r.journal.skipped.empty());
  const app::Figures& f = r.figures;
  ASSERT_EQ(f.sessions.size(), bots.size());
  for (std::size_t i = 0; i < bots.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    EXPECT_EQ(f.sessions[i].levels_completed, bots[i].levels_completed);
    EXPECT_EQ(f.sessions[i].lines, bots[i].events);
    EXPECT_EQ(f.sessions[i].missing, 0u);
  }

  const auto total = [&bots](int BotSummary::*field) {
    int sum = 0;
    for (const BotSummary& b : bots) sum += b.*field;
    return sum;
  };
  int levels_completed = 0, ads_shown = 0, ads_failed = 0, harvesters = 0;
  for (const app::LevelFigures& l : f.levels) levels_completed += l.completed;
  for (const app::AdFigures& a : f.ads) ads_shown += a.shown, ads_failed += a.failed;
  for (std::size_t i = 2; i < f.purchases.size(); ++i) harvesters += f.purchases[i].bought;
  EXPECT_EQ(levels_completed, total(&BotSummary::levels_completed));
  EXPECT_EQ(ads_shown, total(&BotSummary::ads_shown));
  EXPECT_EQ(ads_failed, total(&BotSummary::ads_failed));
  EXPECT_EQ(f.purchases[0].bought, total(&BotSummary::speed));
  EXPECT_EQ(f.purchases[1].bought, total(&BotSummary::spike));
  EXPECT_EQ(harvesters, total(&BotSummary::harvesters));
  // Every level the bot completed was also started and sold in, in the same run.
  for (const app::LevelFigures& l : f.levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    EXPECT_LE(l.completed, l.started);
    EXPECT_LE(l.completed, l.sold);
    EXPECT_EQ(l.times.size(), static_cast<std::size_t>(l.completed));
  }

  // The binary prints the same.
  const auto report = run_fieldhop({"report", "--data-dir", data});
  EXPECT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(report.out, text_report(r, journal.string()));
  EXPECT_EQ(report.err, "");
}

// --- In a browser ---------------------------------------------------------------------------------------

using test::Picture;

// Pixels within `tolerance` of the page colour `hex` ("#rrggbb") in every channel.
int count_near(const Picture& p, const char* hex, int tolerance = 12) {
  const long value = std::strtol(hex + 1, nullptr, 16);
  const int want[3] = {int(value >> 16 & 0xff), int(value >> 8 & 0xff), int(value & 0xff)};
  return p.count([&](int r, int g, int b) {
    return std::abs(r - want[0]) <= tolerance && std::abs(g - want[1]) <= tolerance &&
           std::abs(b - want[2]) <= tolerance;
  });
}

// The page as a player's browser shows it, drawn by Debian's Chromium without a screen: the charts'
// bars are there in their colours, on the page's own background. Our own temporary paths hold no quotes.
TEST(ReportPage, ARealBrowserDrawsItsCharts) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "chromium is not installed (apt-get install chromium); the page is not looked at";
  TempDir dir;
  const fs::path page = dir.path() / "report.html";
  const fs::path picture = dir.path() / "report.png";
  const Read r = read(kFixture);
  test::write_bytes(page, app::report_html(r.figures, "four_sessions.jsonl", r.journal));

  const std::string command =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars"
      " --user-data-dir='" +
      dir.arg("browser") + "' --screenshot='" + picture.string() + "' --window-size=1000,1400 'file://" +
      page.string() + "' > '" + dir.arg("browser.log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_bytes(dir.path() / "browser.log");

  const Picture p = test::load_picture(picture);
  ASSERT_EQ(p.width, 1000) << read_bytes(dir.path() / "browser.log");
  ASSERT_EQ(p.height, 1400);
  const int pixels = p.width * p.height;
  // Mostly the page's background and its white sections, but not only: a blank page fails here.
  EXPECT_GT(count_near(p, "#f4f2ea", 3) + count_near(p, "#ffffff", 3), pixels / 2);
  EXPECT_LT(count_near(p, "#ffffff", 3), pixels * 9 / 10);
  // The funnel's three bars per level, drawn from the SVG in the first screenful. The fixture's bars
  // cover about 10,000, 7,000 and 6,000 pixels; without them what else is drawn in these colours (the
  // keys, the ad flow's bars, the title) covers under 4,000, 2,000 and 3,000.
  struct Bars {
    const char* colour;
    int least;
  };
  for (const Bars& bars : {Bars{app::colour::kStarted, 9000}, Bars{app::colour::kSold, 5000},
                           Bars{app::colour::kCompleted, 5500}})
    EXPECT_GT(count_near(p, bars.colour), bars.least) << bars.colour;
  // Text: dark ink somewhere.
  EXPECT_GT(count_near(p, app::colour::kInk, 40), 2000);
}

}  // namespace
}  // namespace fh
