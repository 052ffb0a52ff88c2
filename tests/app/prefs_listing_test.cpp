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
  };
  const std::vector<Case> cases = {
      {"no store", [](const fs::path&) {}, 0, "", {}},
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
    const fs::path file = dir.path() / "prefs.sqlite3";
    c.make(file);
    const std::string before = snapshot(dir.path());
    const auto run = run_fieldhop({"prefs", "--data-dir", dir.arg()});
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

}  // namespace
}  // namespace fh
