// `fieldhop prefs` on whatever the profile folder holds: it lists what it can, says on stderr what it
// can't and exits non-zero then, and leaves every byte of the folder as it found it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "platform/prefs.h"
#include "tests/platform/prefs_files.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using test::run_fieldhop;
using test::TempDir;
using testing::HasSubstr;

using test::read_bytes;
using test::snapshot;
using test::write_bytes;

using test::make_database;
const std::string& kTable = test::kPrefsTable;
const std::string kOurMark = "PRAGMA application_id = 1179144016;";

// A crash mid-write: a child starts a write big enough to reach the file, and dies before its end.
void leave_unfinished_write(const fs::path& file) {
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA cache_size = 1; BEGIN;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                 " INSERT INTO prefs SELECT 'Key ' || i, 'text', printf('%.200c', 'x') FROM n;",
                 nullptr, nullptr, nullptr);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(fs::exists(file.string() + "-journal"));
}

TEST(PrefsListing, OnlyReadsAndSaysWhatItCouldNotRead) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;  // what to leave at the store's path
    int exit_code;
    std::string out;
    std::vector<std::string> err;  // each somewhere in stderr, the store's path among them; none: silent
    fs::path data_dir = {};        // below the test's folder; empty: that folder itself
  };
  const std::string kNoProfile = "does not exist: no profile saved yet";
  const std::vector<Case> cases = {
      {"no store", [](const fs::path&) {}, 0, "", {kNoProfile}},
      {"no data folder", [](const fs::path&) {}, 0, "", {kNoProfile}, "profile"},
      {"a file where the data folder's parent would be",
       [](const fs::path& file) { write_bytes(file.parent_path().parent_path(), "not a folder"); },
       1,
       "",
       {"could not be read", "left it as it is"},
       "plain/profile"},
      {"an empty store", [](const fs::path& file) { make_database(file, kOurMark + kTable); }, 0, "", {}},
      {"a store from before the mark",
       [](const fs::path& file) {
         make_database(file,
                       kTable + "INSERT INTO prefs VALUES('coins', 'int', 40), ('Name', 'text', 'Ada');");
       },
       0,
       "\"Name\" text \"Ada\"\n\"coins\" int 40\n",
       {}},
      {"damaged rows",
       [](const fs::path& file) {
         make_database(file,
                       kOurMark + kTable +
                           "INSERT INTO prefs VALUES('coins', 'int', 40), ('levelIndex', 'int', 'three'),"
                           " ('Name', 'text', x'416461');");
       },
       1,
       "\"coins\" int 40\n",
       {"has a damaged row: key \"Name\" holds a value of type blob under kind text",
        "has a damaged row: key \"levelIndex\" holds a value of type text under kind int"}},
      {"garbage bytes",
       [](const fs::path& file) { write_bytes(file, std::string(4096, '\x5a')); },
       1,
       "",
       {"not a database"}},
      {"a folder",
       [](const fs::path& file) {
         fs::create_directories(file);
         write_bytes(file / "note.txt", "left by hand");
       },
       1,
       "",
       {"a folder"}},
      {"another program's database",
       [](const fs::path& file) {
         make_database(
             file, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ada', 3);");
       },
       1,
       "",
       {"another program's database"}},
      {"a write a crash left unfinished",
       [](const fs::path& file) {
         make_database(file, kOurMark + kTable + "INSERT INTO prefs VALUES('coins', 'int', 40);");
         leave_unfinished_write(file);
       },
       1,
       "",
       {"prefs.sqlite3-journal"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / c.data_dir / "prefs.sqlite3";
    c.make(file);
    const std::string before = snapshot(dir.path());
    const auto run = run_fieldhop({"prefs", "--data-dir", dir.arg(c.data_dir)});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.label << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.label;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << c.label;
    } else {
      EXPECT_THAT(run.err, HasSubstr("fieldhop: preference store " + file.string())) << c.label;
      for (const auto& part : c.err) EXPECT_THAT(run.err, HasSubstr(part)) << c.label;
    }
    // Nothing made, marked, moved, or rolled back.
    EXPECT_TRUE(snapshot(dir.path()) == before) << c.label << ": the profile folder changed";
  }
}

// Without --data-dir the listing looks in the user's data folder by the rules the game saves by (an
// empty or relative XDG_DATA_HOME counts as unset), and a user who has never played keeps a home without
// a fieldhop folder in it.
TEST(PrefsListing, LooksInTheUsersDataFolderWithoutMakingIt) {
  struct Case {
    std::string xdg_data_home;
    fs::path folder;  // below the home folder
  };
  const std::vector<Case> cases = {
      {"<home>/xdg", "xdg/fieldhop"},
      {"", ".local/share/fieldhop"},
      {"relative/xdg", ".local/share/fieldhop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg_data_home);
    TempDir home;
    fs::create_directories(home.path() / ".local" / "share");
    fs::create_directories(home.path() / "xdg");
    std::string xdg = c.xdg_data_home;
    if (xdg.starts_with("<home>")) xdg.replace(0, 6, home.path().string());
    const std::string before = snapshot(home.path());

    const auto empty = run_fieldhop({"prefs"}, {{"HOME", home.arg()}, {"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    EXPECT_THAT(empty.err,
                HasSubstr((home.path() / c.folder / "prefs.sqlite3").string() + " does not exist"));
    EXPECT_TRUE(snapshot(home.path()) == before) << "the listing made something in the home folder";

    // A profile the game saved there is the one listed.
    {
      const auto store = PrefStore::open(home.path() / c.folder / "prefs.sqlite3");
      store->set_int("coins", 7);
    }
    const auto listed = run_fieldhop({"prefs"}, {{"HOME", home.arg()}, {"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, "\"coins\" int 7\n");
  }
}

}  // namespace
}  // namespace fh
