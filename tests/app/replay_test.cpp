// Recording and replay end to end, through the real binary: runs of one seed agree at every state hash,
// a replay reaches its recording's end (the same hashes, profile and journal), and a replay that cannot
// follow its recording, or a file that is no recording it can play, says so and touches nothing saved.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "journal_facts.h"
#include "platform/prefs.h"
#include "tests/xvfb.h"

namespace fh {
namespace {

using test::FieldhopProcess;
using test::journal_facts;
using test::run_fieldhop;
using test::TempDir;
using testing::HasSubstr;

std::vector<std::string> hash_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("state hash")) lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
}

// A profile with coins to spend, so the bot's first level starts in a shop.
void coins_to_spend(const std::filesystem::path& data_dir) {
  PrefStore::open(data_dir / "prefs.sqlite3")->set_int("coins", 320);
}

// Two levels of the bot from a profile with coins, recorded into `dir`/run.fhr from `dir`/rec.
test::Finished record(const TempDir& dir, const std::vector<std::string>& more = {}) {
  coins_to_spend(dir.path() / "rec");
  std::vector<std::string> args{"--headless", "--autoplay", "--levels",     "2",        "--seed",
                                "5",          "--data-dir", dir.arg("rec"), "--record", dir.arg("run.fhr")};
  args.insert(args.end(), more.begin(), more.end());
  return run_fieldhop(args);
}

TEST(Determinism, TwoRunsOfOneSeedHashAlikeAtEveryCheckpoint) {
  TempDir dir;
  const auto ten_levels = [&](const char* seed, const char* folder) {
    return run_fieldhop({"--headless", "--autoplay", "--levels", "10", "--seed", seed, "--hash-every", "600",
                         "--data-dir", dir.arg(folder)});
  };
  const auto first = ten_levels("11", "a");
  const auto second = ten_levels("11", "b");
  const auto other = ten_levels("12", "c");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(second.exit_code, 0) << second.err;
  const auto hashes = hash_lines(first.out);
  ASSERT_GT(hashes.size(), 2u) << first.out;
  EXPECT_EQ(hash_lines(second.out), hashes);
  // The hash sees the game: another seed plays another game, and ends elsewhere.
  EXPECT_NE(hash_lines(other.out).back(), hashes.back());
}

TEST(Replay, ReachesTheRecordedEndWithTheSameHashesProfileAndJournal) {
  TempDir dir;
  const auto recorded = record(dir, {"--hash-every", "120"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  EXPECT_THAT(recorded.out, HasSubstr("harvesters bought: Reaper"));

  const auto replayed =
      run_fieldhop({"--replay", dir.arg("run.fhr"), "--hash-every", "120", "--data-dir", dir.arg("rep")});
  ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_THAT(replayed.out, HasSubstr("replay matches"));
  EXPECT_GT(hash_lines(replayed.out).size(), 2u);
  EXPECT_EQ(hash_lines(replayed.out), hash_lines(recorded.out));
  EXPECT_EQ(run_fieldhop({"prefs", "--data-dir", dir.arg("rep")}).out,
            run_fieldhop({"prefs", "--data-dir", dir.arg("rec")}).out);
  const auto journal = journal_facts(dir.path() / "rec" / "analytics.jsonl");
  // The ad network's events come from its own thread after a load's latency: the journal's game times
  // say whether the replay saw them in the same frames.
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                          [](const nlohmann::json& line) { return line["event"] == "ad"; }));
  EXPECT_EQ(journal_facts(dir.path() / "rep" / "analytics.jsonl"), journal);
}

// Each frame line's first field is its length in ticks.
void shift_frame_lengths(std::vector<std::string>& lines) {
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::size_t space = lines[i].find(' ');
    const long ticks = std::stol(lines[i].substr(0, space));
    // Alternately longer and shorter, so every second frame the time is as recorded: only how the game
    // copes with uneven frames tells the runs apart, and it promises nothing there.
    const long shifted = ticks + (i % 2 == 1 ? 30000 : -30000);
    lines[i] = std::to_string(shifted) + (space == std::string::npos ? "" : lines[i].substr(space));
  }
}

void drop_state_hashes(std::vector<std::string>& lines) {
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string kept;
    std::istringstream tokens(lines[i]);
    for (std::string token; tokens >> token;)
      if (token[0] != 'h') kept += (kept.empty() ? "" : " ") + token;
    lines[i] = kept;
  }
}

// Real-time play in a window measures its frames: a replay headless gives each its recorded ticks and
// ends in the same state.
TEST(Replay, AWindowRunInRealTimeReplaysHeadless) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  // Play until the recording holds a second or so of frames (the writer hands them over once a second,
  // and a slow build takes a while to open its window), then SIGTERM: the game leaves properly and the
  // recording is complete. A game that never records is stopped after a minute.
  constexpr const char* kPlayThenStop =
      R"sh(sh -c '"$0" --seed 4 --data-dir "$1" --record "$2" > "$3" 2>&1 & game=$!; tries=0; )sh"
      R"sh(while [ $tries -lt 600 ] && kill -0 $game 2>/dev/null && )sh"
      R"sh([ "$( [ -f "$2" ] && wc -l < "$2" || echo 0)" -lt 30 ]; )sh"
      R"sh(do sleep 0.1; tries=$((tries + 1)); done; kill -TERM $game; wait $game' )sh";
  const std::string command = std::string(test::kOnVirtualScreen) + kPlayThenStop + "'" + FIELDHOP_BINARY +
                              "' '" + dir.arg("rec") + "' '" + dir.arg("run.fhr") + "' '" + dir.arg("log") +
                              "'";
  std::system(command.c_str());
  const std::vector<std::string> lines = lines_of(dir.path() / "run.fhr");
  ASSERT_GT(lines.size(), 2u);
  ASSERT_TRUE(lines.back().starts_with("end ")) << "the window run left no complete recording";
  const auto replayed = run_fieldhop({"--replay", dir.arg("run.fhr")});
  EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
  EXPECT_THAT(replayed.out, HasSubstr("replay matches"));
}

// And back: a headless recording watched in a window, at the recorded pace, with the window's own input
// going to no one, reaches the same end.
TEST(Replay, AHeadlessRecordingReplaysInAWindow) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  ASSERT_EQ(run_fieldhop({"--headless", "--frames", "90", "--seed", "2", "--data-dir", dir.arg("rec"),
                          "--record", dir.arg("run.fhr")})
                .exit_code,
            0);
  const std::string command = std::string(test::kOnVirtualScreen) + "'" + FIELDHOP_BINARY + "' --replay '" +
                              dir.arg("run.fhr") + "' --window > '" + dir.arg("log") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<std::string> log = lines_of(dir.path() / "log");
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_THAT(text, HasSubstr("replay matches"));
  EXPECT_THAT(text, testing::Not(HasSubstr("running headless")));
}

TEST(Replay, SaysWhereItFirstDiffersWhenTheFramesAreOtherwise) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"uneven frames", shift_frame_lengths, "first differs at frame "},
      {"uneven frames, no hashes on the way",
       [](std::vector<std::string>& lines) {
         drop_state_hashes(lines);
         shift_frame_lengths(lines);
       },
       "first differs at the end, after frame "},
  };
  TempDir dir;
  ASSERT_EQ(record(dir).exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = lines_of(dir.path() / "run.fhr");
    c.change(lines);
    write_lines(dir.path() / "changed.fhr", lines);
    const auto run = run_fieldhop({"--replay", dir.arg("changed.fhr")}, {{"TMPDIR", dir.arg()}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_THAT(run.out, testing::Not(HasSubstr("replay matches")));
    // The folder it played in is kept for a look, and named.
    EXPECT_THAT(run.err, HasSubstr("its data folder is kept at " + dir.arg()));
  }
}

TEST(Replay, PlaysInAFolderOfItsOwnAndNeverTouchesThePlayersProfile) {
  TempDir dir;
  ASSERT_EQ(record(dir).exit_code, 0);
  const std::filesystem::path temp = dir.path() / "temp";
  std::filesystem::create_directories(temp);
  const std::map<std::string, std::string> home{{"XDG_DATA_HOME", dir.arg("home")},
                                                {"TMPDIR", temp.string()}};
  const auto run = run_fieldhop({"--replay", dir.arg("run.fhr")}, home);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("replay matches"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "home"));
  // A replay that matched leaves no folder behind.
  EXPECT_TRUE(std::filesystem::is_empty(temp));

  // A folder that holds a profile already is no place for the recorded one.
  const auto taken = run_fieldhop({"--replay", dir.arg("run.fhr"), "--data-dir", dir.arg("rec")});
  EXPECT_EQ(taken.exit_code, 1);
  EXPECT_THAT(taken.err, HasSubstr("already holds a profile"));
}

// A run killed mid-way has written what it played up to its last second, and its file says it was cut
// short: it is never taken for a whole recording.
TEST(Replay, AKilledRunsRecordingIsKeptUpToItsLastSecondAndRefusedAsCutShort) {
  TempDir dir;
  FieldhopProcess game({"--headless", "--autoplay", "--levels", "1000", "--seed", "5", "--data-dir",
                        dir.arg("rec"), "--record", dir.arg("run.fhr")});
  // The bot's second progress line comes after ten seconds of game time.
  ASSERT_TRUE(game.wait_for_err("10.0 s of game time"));
  game.signal(SIGKILL);
  ASSERT_EQ(game.finish().exit_code, 128 + SIGKILL);

  const std::vector<std::string> lines = lines_of(dir.path() / "run.fhr");
  // Frames go to the file 60 at a time: when the 600th frame printed its line, the first 540 were there.
  EXPECT_GE(lines.size(), 1u + 540u);
  EXPECT_FALSE(lines.back().starts_with("end "));
  const auto run = run_fieldhop({"--replay", dir.arg("run.fhr")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("cut short"));
}

TEST(Replay, RefusesWhatItCannotPlayAndSaysWhereAndWhy) {
  TempDir dir;
  ASSERT_EQ(record(dir).exit_code, 0);
  const std::vector<std::string> good = lines_of(dir.path() / "run.fhr");
  // An asset set of another colour: one byte of one file differs.
  const std::filesystem::path assets = dir.path() / "assets";
  std::filesystem::copy(FIELDHOP_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  std::ofstream(assets / "Sounds" / "Coin.json", std::ios::app) << ' ';

  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    std::vector<std::string> says;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"another asset set",
       [](auto&) {},
       {"recorded against another asset set", "record it again"},
       {"--assets", assets.string()}},
      {"a damaged token", [](auto& lines) { lines[9] += " a0.5,x"; }, {"line 10", "\"a0.5,x\""}, {}},
      {"cut short", [](auto& lines) { lines.resize(lines.size() / 2); }, {"cut short", "no end record"}, {}},
      {"a newer version",
       [](auto& lines) {
         const auto at = lines[0].find("\"version\":1");
         lines[0].replace(at, 11, "\"version\":7");
       },
       {"newer fieldhop", "version 7"},
       {}},
      {"an end that counts otherwise",
       [](auto& lines) { lines.erase(lines.begin() + 5); },
       {"line " + std::to_string(good.size() - 1), "end record counts"},
       {}},
      {"no recording at all",
       [](auto& lines) { lines = {"{\"coins\": 3}"}; },
       {"not a fieldhop recording"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = good;
    c.change(lines);
    write_lines(dir.path() / "bad.fhr", lines);
    std::vector<std::string> args{"--replay", dir.arg("bad.fhr"), "--data-dir", dir.arg("rep")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = run_fieldhop(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr(dir.arg("bad.fhr")));
    for (const std::string& part : c.says) EXPECT_THAT(run.err, HasSubstr(part));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "rep")) << "a refused replay made its data folder";
  }
}

}  // namespace
}  // namespace fh
