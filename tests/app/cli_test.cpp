// End-to-end runs of the fieldhop binary: the command line, the profile on disk, and refusing broken
// asset files, as a player or a script meets them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "platform/prefs.h"

namespace fh {
namespace {

using test::FieldhopProcess;
using test::run_fieldhop;
using test::TempDir;
using testing::HasSubstr;
using testing::Not;

// Reads in binary mode, so a file holding any byte values can be compared exactly with what a test
// wrote. A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are written out before a test starts the game on them.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Counts matches that do not overlap, since each search resumes past the end of the last match:
// "aa" is found twice in "aaaa". `part` must not be empty, or the search would never advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// --- Command line -----------------------------------------------------------------------------------

// Every flag is listed with words after it; a flag registered without a description would show alone.
TEST(CommandLine, HelpDescribesEveryFlag) {
  const auto describes = [](const std::string& help, const std::string& flag) {
    return std::regex_search(help, std::regex("\n +" + flag + "( [A-Z:,]+)?( \\.\\.\\.)? +[A-Z][a-z]+ "));
  };
  const auto help = run_fieldhop({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* flag : {"--headless", "--frames", "--data-dir", "--seed", "--assets", "--package-id",
                           "--privacy-policy", "--hide-fps", "--screenshot-at", "--tap", "--record",
                           "--replay", "--hash-every", "--frame-times", "prefs"})
    EXPECT_TRUE(describes(help.out, flag)) << flag << " in:\n" << help.out;

  const auto prefs_help = run_fieldhop({"prefs", "--help"});
  EXPECT_EQ(prefs_help.exit_code, 0);
  EXPECT_TRUE(describes(prefs_help.out, "--data-dir")) << prefs_help.out;
}

// A mistaken command line is explained on stderr, points at --help, and runs nothing: not even the
// profile's folder gets made.
TEST(CommandLine, RefusesMistakesNamingTheProblem) {
  TempDir dir;
  const std::string missing = dir.arg("no-such-folder");
  // What a recording never goes into: a link (followed or not) and a FIFO (whose open would wait).
  std::ofstream(dir.path() / "precious") << "keep me";
  std::filesystem::create_symlink(dir.path() / "precious", dir.path() / "linked.fhr");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.fhr");
  ASSERT_EQ(::mkfifo(dir.arg("pipe.fhr").c_str(), 0644), 0);
  struct Mistake {
    std::vector<std::string> args;
    std::vector<std::string> named;
  };
  const std::vector<Mistake> mistakes{
      {{"--bogus"}, {"--bogus"}},
      {{"--frames", "abc"}, {"--frames", "abc"}},
      {{"--frames", "0"}, {"--frames", "0"}},
      {{"--frames", "-3"}, {"--frames", "-3"}},
      {{"--frames", "1.5"}, {"--frames", "1.5"}},
      {{"--seed", "-1"}, {"--seed", "-1"}},
      {{"--seed", "18446744073709551616"}, {"--seed", "18446744073709551616"}},
      {{"--assets", missing}, {"--assets", missing}},
      {{"--frames", "5", "prefs"}, {"prefs", "--frames"}},
      {{"prefs", "--seed", "1"}, {"--seed"}},
      // The package identifier goes into a store address unescaped; the policy is opened as given.
      {{"--package-id", "com.example&evil=1"}, {"--package-id", "com.example&evil=1"}},
      {{"--package-id", "noDots"}, {"--package-id", "noDots"}},
      {{"--package-id", "com..example"}, {"--package-id"}},
      {{"--privacy-policy", "file:///etc/passwd"}, {"--privacy-policy", "file:///etc/passwd"}},
      {{"--privacy-policy", "https://a b"}, {"--privacy-policy"}},
      {{"prefs", "--hide-fps"}, {"--hide-fps"}},
      // A replay is given its seed, its setup and its input by the recording, and the bot does not play.
      {{"--replay", "run.fhr", "--seed", "3"}, {"--replay", "--seed"}},
      {{"--replay", "run.fhr", "--autoplay"}, {"--replay", "--autoplay"}},
      {{"--replay", "run.fhr", "--record", "again.fhr"}, {"--replay", "--record"}},
      {{"--hash-every", "0"}, {"--hash-every", "0"}},
      {{"--record", missing + "/run.fhr"}, {"--record", missing}},
      {{"--record", dir.arg()}, {"--record", dir.arg()}},
      {{"--record", dir.arg("linked.fhr")}, {"--record", dir.arg("linked.fhr") + " is a symbolic link"}},
      {{"--record", dir.arg("dangling.fhr")}, {"--record", dir.arg("dangling.fhr") + " is a symbolic link"}},
      {{"--record", dir.arg("pipe.fhr")}, {"--record", dir.arg("pipe.fhr") + " is a FIFO"}},
      // Frame times are written as a recording is: only ever as a regular file of their own.
      {{"--frame-times", missing + "/times.txt"}, {"--frame-times", missing}},
      {{"--frame-times", dir.arg()}, {"--frame-times", dir.arg()}},
      {{"--frame-times", dir.arg("linked.fhr")},
       {"--frame-times", dir.arg("linked.fhr") + " is a symbolic link"}},
      {{"--frame-times", dir.arg("pipe.fhr")}, {"--frame-times", dir.arg("pipe.fhr") + " is a FIFO"}},
      {{"--replay", "run.fhr", "--frame-times", "times.txt"}, {"--replay", "--frame-times"}},
      {{"prefs", "--frame-times", "times.txt"}, {"--frame-times"}},
      // Values that would make a run wait forever or do nothing at all.
      {{"--ad-fill-rate", "nan"}, {"--ad-fill-rate", "nan"}},
      {{"--ad-show-failure-rate", "-nan"}, {"--ad-show-failure-rate"}},
      {{"--ad-load-latency", "inf"}, {"--ad-load-latency", "inf"}},
      {{"--social-cover", "1e308"}, {"--social-cover", "1e308"}},
      {{"--assets", dir.arg()}, {"--assets", "Scenes/Game.json"}},
      {{"--assets", "/"}, {"--assets", "Scenes/Game.json"}},
      // Pictures and taps of a counted run in a window.
      {{"--screenshot-at", "5", "--frames", "9"}, {"--screenshot-at", "--screenshot"}},
      {{"--screenshot", "x.png", "--frames", "9", "--screenshot-at", "3,0"}, {"--screenshot-at", "0"}},
      {{"--tap", "5:10,20"}, {"--tap", "--frames"}},
      {{"--tap", "5:10,20", "--frames", "9", "--headless"}, {"--tap", "--headless"}},
      {{"--tap", "5:10", "--frames", "9"}, {"--tap", "5:10"}},
      {{"--tap", "0:10,20", "--frames", "9"}, {"--tap", "0:10,20"}},
      {{"--tap", "5:-1,20", "--frames", "9"}, {"--tap", "5:-1,20"}},
  };
  for (const Mistake& mistake : mistakes) {
    std::vector<std::string> args = mistake.args;
    args.insert(args.end(), {"--data-dir", dir.arg("profile")});
    SCOPED_TRACE(testing::PrintToString(args));
    const auto run = run_fieldhop(args);
    EXPECT_NE(run.exit_code, 0);
    for (const std::string& name : mistake.named) EXPECT_THAT(run.err, HasSubstr(name));
    EXPECT_THAT(run.err, HasSubstr("--help"));
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "profile"));
  }
  std::ifstream precious(dir.path() / "precious");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "keep me");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(dir.path() / "pipe.fhr")));
}

// --- Playing headless -------------------------------------------------------------------------------

TEST(HeadlessGame, CountedRunExitsCleanlyAndMakesTheProfile) {
  TempDir dir;
  const auto run = run_fieldhop({"--headless", "--frames", "10", "--data-dir", dir.arg("profile")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "profile" / "prefs.sqlite3"));
  EXPECT_THAT(run.err, Not(HasSubstr("no display")));
}

// With no display, a run that wanted a window says so once and goes on headless.
TEST(HeadlessGame, SaysSoOnceWhenAWindowWasExpected) {
  TempDir dir;
  // Both the X11 and the Wayland variable are emptied, so a desktop on the machine running the
  // tests cannot supply a window.
  const std::map<std::string, std::string> no_display = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  const auto run = run_fieldhop({"--frames", "1", "--data-dir", dir.arg()}, no_display);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(occurrences(run.err, "no display: "), 1u) << run.err;
  EXPECT_THAT(run.err, HasSubstr("running headless"));
}

// The plain start command, where no display exists, lets the bot play three levels headless.
TEST(HeadlessGame, ThePlainCommandWithoutADisplayAutoplaysThreeLevels) {
  TempDir dir;
  const std::map<std::string, std::string> no_display = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  // Neither --headless, --frames nor --autoplay is given: the game has to choose the bot by
  // itself, and the run ends only because the bot finishes. The fixed seed keeps its play
  // repeatable.
  const auto run = run_fieldhop({"--seed", "2", "--data-dir", dir.arg()}, no_display);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(occurrences(run.err, "no display"), 1u) << run.err;
  EXPECT_THAT(run.out, HasSubstr("levels completed: 3"));
}

TEST(HeadlessGame, LogsTheSeedSoARunCanBeRepeated) {
  TempDir dir;
  const auto given = run_fieldhop({"--headless", "--frames", "1", "--seed", "42", "--data-dir", dir.arg()});
  EXPECT_EQ(given.exit_code, 0) << given.err;
  // The newline right after the number matters: it rules out a longer number such as 421, and the
  // "from the clock" wording meant for a seed nobody gave.
  EXPECT_THAT(given.err, HasSubstr("random seed 42\n"));

  const auto picked = run_fieldhop({"--headless", "--frames", "1", "--data-dir", dir.arg()});
  EXPECT_EQ(picked.exit_code, 0) << picked.err;
  // The back-reference \1 demands the same number in both places, so a log that reports one seed
  // and suggests repeating another fails.
  EXPECT_TRUE(
      std::regex_search(picked.err, std::regex(R"(random seed (\d+) from the clock; --seed \1 repeats)")))
      << picked.err;
}

// Ctrl-C, or a service manager's SIGTERM, ends a paced run the proper way and exits 0.
TEST(HeadlessGame, StopSignalEndsAPacedRunCleanly) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    FieldhopProcess game({"--headless", "--data-dir", dir.arg()});
    // A signal sent while the game is still starting could meet the system's default action, which
    // kills the process instead of letting it exit with 0. Waiting for this message avoids that
    // race.
    ASSERT_TRUE(game.wait_for_err("Ctrl-C stops"));
    game.signal(signal_number);
    const auto run = game.finish();
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
}

// Without --data-dir the profile goes to the user's data folder, by the XDG rules: an empty
// XDG_DATA_HOME counts as unset, never as the file system root.
TEST(HeadlessGame, DefaultDataDirIsTheUsersDataFolder) {
  TempDir home;
  const std::string xdg = home.arg("xdg");
  struct Case {
    std::string xdg_data_home;
    std::filesystem::path profile;
  };
  // Each case has a profile path of its own, so the file left by the first run cannot satisfy the
  // check on the second.
  const std::vector<Case> cases{
      {xdg, home.path() / "xdg" / "fieldhop" / "prefs.sqlite3"},
      {"", home.path() / ".local" / "share" / "fieldhop" / "prefs.sqlite3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg_data_home);
    // HOME points into the temporary folder in both cases, which keeps the test away from the real
    // user's profile.
    const auto run = run_fieldhop({"--headless", "--frames", "1"},
                                  {{"HOME", home.arg()}, {"XDG_DATA_HOME", c.xdg_data_home}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(c.profile));
  }
}

// A data folder that cannot be made (a file stands where it would go) is named, with why and how to
// choose another, before anything runs; the file is left as it was.
TEST(HeadlessGame, SaysClearlyWhenTheDataFolderCannotBeMade) {
  TempDir home;
  { std::ofstream(home.path() / "file") << "kept"; }
  struct Case {
    std::vector<std::string> args;
    std::string xdg_data_home;
    std::string folder;
  };
  const std::vector<Case> cases{
      {{"--headless", "--frames", "1"}, home.arg("file"), home.arg("file") + "/fieldhop"},
      {{"--headless", "--frames", "1", "--data-dir", home.arg("file/profile")}, "", home.arg("file/profile")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg_data_home);
    const auto run = run_fieldhop(c.args, {{"HOME", home.arg()}, {"XDG_DATA_HOME", c.xdg_data_home}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("fieldhop: cannot make the data folder " + c.folder +
                                   ": Not a directory; "
                                   "choose another with --data-dir DIR (or XDG_DATA_HOME)\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("preference store"))) << "said once, of the folder";
  }
  std::ifstream kept(home.path() / "file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// --- The profile ------------------------------------------------------------------------------------

TEST(PrefsListing, ListsEveryEntryInKeyOrderTheSameOnEveryRun) {
  TempDir dir;
  {
    // The block ends this handle's life before the game opens the same file. Entries go in out of
    // key order, so a listing in insertion order would fail.
    const auto store = PrefStore::open(dir.path() / "prefs.sqlite3");
    store->set_text("Player Name", "Ada \"the\" Harvester\n");
    store->set_int("Level:1:Attempt:", 2);
    store->set_float("Volume", 0.1f);
    store->set_int("Big One Purchased: ", 1);
    store->set_float("Pi", 3.1415927f);
    store->set_int("Coins", -40);
  }
  // Quotes and newlines are escaped, so an entry stays on one line, and quoting shows the space
  // that ends a key. Floats print briefly: 0.1f as 0.1, not 0.100000001.
  const std::string expected =
      "\"Big One Purchased: \" int 1\n"
      "\"Coins\" int -40\n"
      "\"Level:1:Attempt:\" int 2\n"
      "\"Pi\" float 3.1415927\n"
      "\"Player Name\" text \"Ada \\\"the\\\" Harvester\\n\"\n"
      "\"Volume\" float 0.1\n";

  const auto first = run_fieldhop({"prefs", "--data-dir", dir.arg()});
  const auto second = run_fieldhop({"prefs", "--data-dir", dir.arg()});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(first.out, expected);
  EXPECT_EQ(second.out, first.out);
}

// No store exists beforehand, so a missing one must list as empty and still exit with 0.
TEST(PrefsListing, EmptyStorePrintsNothing) {
  TempDir dir;
  const auto run = run_fieldhop({"prefs", "--data-dir", dir.arg()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(PrefsStore, DamagedStoreIsMovedAsideIntactAndAFreshOneStarted) {
  TempDir dir;
  std::string garbage;
  // Gives 512 pieces of 15 bytes, 7680 in all, with every byte value among them, zero and newline
  // included. The start is not SQLite's file header, so it cannot open as a database.
  for (int i = 0; i < 512; ++i) garbage += "not a database" + std::string(1, static_cast<char>(i % 256));
  write_bytes(dir.path() / "prefs.sqlite3", garbage);

  const auto run = run_fieldhop({"--headless", "--frames", "5", "--data-dir", dir.arg()});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  std::vector<std::filesystem::path> moved;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("prefs.sqlite3.damaged-")) moved.push_back(entry.path());
  // Must be an ASSERT: the lines below call front(), which is undefined on an empty vector.
  ASSERT_EQ(moved.size(), 1u) << run.err;
  EXPECT_THAT(run.err, HasSubstr(moved.front().string()));
  EXPECT_EQ(read_bytes(moved.front()), garbage);

  // The run went on with a first launch's profile, and nothing of the garbage.
  const auto fresh = PrefStore::open(dir.path() / "prefs.sqlite3");
  EXPECT_FALSE(fresh->moved_aside());
  // The default of -1 tells a stored 0 from a missing key, so this also proves the run wrote its
  // progress to the new store.
  EXPECT_EQ(fresh->get_int("levelIndex", -1), 0);
  EXPECT_EQ(fresh->get_int("Level:1:Attempt:", -1), 2);
}

// --- Assets -----------------------------------------------------------------------------------------

TEST(Assets, BrokenAssetFileStopsTheRunWithItsPlace) {
  TempDir dir;
  const auto assets = dir.path() / "assets";
  // Works on a copy, so the shipped assets stay untouched and the scene is the only file that
  // differs.
  std::filesystem::copy(FIELDHOP_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  const auto broken = assets / "Scenes" / "Game.json";
  write_bytes(broken, R"({"template": {"name": "Game",, }})");

  const auto run = run_fieldhop(
      {"--headless", "--frames", "5", "--assets", assets.string(), "--data-dir", dir.arg("profile")});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_THAT(run.err, HasSubstr("fieldhop: broken asset: " + broken.string()));
  EXPECT_THAT(run.err, HasSubstr("line 1, column"));
}

}  // namespace
}  // namespace fh
