/*
 * Tests a preference store that keeps int, float and text values by key in an SQLite file. Most
 * tests build a file in a temporary folder, open it through PrefStore, and compare reads,
 * listings, captured log lines and folder snapshots with what is expected. Two tables of cases,
 * one of values and one of damaged files, are shared between tests, so a new case there is checked
 * in more than one way. Stores are usually closed by leaving a scope before the file is opened
 * again, so the second open sees what reached the disk. Crashes and refused writes are played out
 * in forked child processes, while the parent checks what they left behind.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bit_cast.h"
#include "platform/log.h"
#include "tests/platform/prefs_files.h"
#include "tests/temp_folder.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Kind = PrefStore::Kind;
using Value = PrefStore::Value;

using test::TempFolder;

using test::read_bytes;
using test::snapshot;
using test::write_bytes;

// Enough bytes to cover a database header and a page, none of them SQLite's.
std::string garbage(char seed) {
  // 8192 bytes are two pages of 4096. The step of 31 modulo 251 repeats after 251 bytes, and the
  // seed shifts the whole pattern: garbage('g') starts with 103, then 134. Different seeds
  // therefore give different files, which lets tests tell two moved copies apart.
  std::string bytes(8192, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

using test::make_database;
const std::string& kTable = test::kPrefsTable;

// Floats are shown by their bits too, so -0.0 and 0.0 (or a rounded value) never pass for each other.
std::string show(const Value& value) {
  // Nine significant digits are enough to tell any two finite floats apart, and the hex bits
  // settle signed zero: 0.5f shows as "float 0.5 [0x3f000000]". The hex flag comes after the
  // decimal number and stays set on the stream, which is harmless as nothing but the bits follows
  // it.
  std::ostringstream out;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    out << "int " << *number;
  } else if (const auto* real = std::get_if<float>(&value)) {
    out << "float " << std::setprecision(9) << *real << " [0x" << std::hex
        << fh::bit_cast<std::uint32_t>(*real) << "]";
  } else {
    // The byte count makes visible what the quotes may hide, such as an embedded NUL or a trailing
    // space: "yes " shows 4 bytes where "yes" shows 3.
    out << "text \"" << std::get<std::string>(value) << "\" (" << std::get<std::string>(value).size()
        << " bytes)";
  }
  return out.str();
}

// Picks the setter from the alternative the variant holds, so the C++ type of the value decides
// the kind stored: Value(3) goes in as an int, Value(3.0f) as a float.
void put(PrefStore& store, const std::string& key, const Value& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    store.set_int(key, *number);
  } else if (const auto* real = std::get_if<float>(&value)) {
    store.set_float(key, *real);
  } else {
    store.set_text(key, std::get<std::string>(value));
  }
}

// Reads `key` as the kind of `fallback`.
Value get(PrefStore& store, const std::string& key, const Value& fallback) {
  // The fallback's type chooses the getter, whatever kind is stored. That is how a case asks for a
  // cross-kind read: a stored int 3 with a fallback of 0.5f goes through get_float.
  if (const auto* number = std::get_if<std::int32_t>(&fallback)) return store.get_int(key, *number);
  if (const auto* real = std::get_if<float>(&fallback)) return store.get_float(key, *real);
  return store.get_text(key, std::get<std::string>(fallback));
}

// Prints the declared kind and the value's own type side by side, so an entry whose two halves
// disagree would show up as, say, "int = float". One line per entry, in the order given, lets a
// test compare a whole listing as one string.
std::string show(const std::vector<PrefStore::Entry>& entries) {
  std::string shown;
  for (const auto& entry : entries) {
    shown += "[" + entry.key + "] " + std::string(kind_name(entry.kind)) + " = " + show(entry.value) + "\n";
  }
  return shown;
}

// One read to check: what to store under the key, which fallback to ask with, and what must come
// back. The same case is used on a file, after reopening it, and in memory.
struct ReadCase {
  const char* label;
  std::string key;
  // When empty, nothing is written for the case and the read must give the fallback.
  std::optional<Value> stored;
  // Its type also selects the getter, so it need not match the type of the stored value.
  Value fallback;
  Value expected;
};

// All the cases go into a single store before the first read, so cases that share a key must store
// the same value. "Lives", "Infinity" and "Digits" each appear more than once with one value, and
// "Never Set" must stay without a stored value anywhere in the table.
std::vector<ReadCase> read_cases() {
  // lowest() and not min(), because for floats min() is the smallest positive normal number rather
  // than the most negative one.
  constexpr float kMinFloat = std::numeric_limits<float>::lowest();
  constexpr float kMaxFloat = std::numeric_limits<float>::max();
  constexpr float kSubnormal = std::numeric_limits<float>::denorm_min();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  // The cross-kind cases sit at the edges of the types. 16777217 is 2^24 + 1, and a float would
  // round it to 16777216, so the fallback comes back. 3e9f is a whole number but above the largest
  // int, 2147483647, so it gives the fallback too, while 2.0f converts to 2 exactly. Text made of
  // digits is not parsed as a number.
  return {
      {"absent int", "Never Set", std::nullopt, Value(7), Value(7)},
      {"absent float", "Never Set", std::nullopt, Value(0.5f), Value(0.5f)},
      {"absent text", "Never Set", std::nullopt, Value("none"s), Value("none"s)},
      // Another kind reads where nothing is lost on the way, and gives the fallback otherwise.
      {"int read as float", "Lives", Value(3), Value(0.5f), Value(3.0f)},
      {"int a float cannot hold read as float", "Big", Value(16777217), Value(0.5f), Value(0.5f)},
      {"int read as text", "Lives", Value(3), Value("none"s), Value("none"s)},
      {"float read as int", "Volume", Value(0.75f), Value(4), Value(4)},
      {"whole float read as int", "Gravity", Value(2.0f), Value(4), Value(2)},
      {"negative whole float read as int", "Depth", Value(-7.0f), Value(4), Value(-7)},
      {"whole float beyond an int read as int", "Huge", Value(3e9f), Value(4), Value(4)},
      {"infinity read as int", "Infinity", Value(kInfinity), Value(4), Value(4)},
      {"digits read as int", "Digits", Value("12"s), Value(9), Value(9)},
      {"digits read as float", "Digits", Value("12"s), Value(0.5f), Value(0.5f)},
      {"zero int", "Zero", Value(0), Value(5), Value(0)},
      {"negative int", "Level:3:Attempt:", Value(-42), Value(0), Value(-42)},
      {"smallest int", "Min Int", Value(kMinInt), Value(0), Value(kMinInt)},
      {"largest int", "Max Int", Value(kMaxInt), Value(0), Value(kMaxInt)},
      {"a tenth", "Tenth", Value(0.1f), Value(1.0f), Value(0.1f)},
      {"a third", "Third", Value(1.0f / 3.0f), Value(1.0f), Value(1.0f / 3.0f)},
      {"negative zero", "Negative Zero", Value(-0.0f), Value(1.0f), Value(-0.0f)},
      {"smallest subnormal", "Subnormal", Value(kSubnormal), Value(1.0f), Value(kSubnormal)},
      {"largest float", "Max Float", Value(kMaxFloat), Value(1.0f), Value(kMaxFloat)},
      {"lowest float", "Lowest Float", Value(kMinFloat), Value(1.0f), Value(kMinFloat)},
      {"infinity", "Infinity", Value(kInfinity), Value(1.0f), Value(kInfinity)},
      {"trailing space", "Big One Purchased: ", Value("yes "s), Value("no"s), Value("yes "s)},
      {"colons", "Colons", Value(":a::b:"s), Value("no"s), Value(":a::b:"s)},
      {"unicode", "Unicode", Value("Größe ✓ 🎮"s), Value("no"s), Value("Größe ✓ 🎮"s)},
      {"empty text", "Empty", Value(""s), Value("no"s), Value(""s)},
      {"any bytes", "Bytes", Value("a\0b\xff\n"s), Value("no"s), Value("a\0b\xff\n"s)},
      {"empty key", "", Value(11), Value(0), Value(11)},
      {"key without the trailing space", "Big One Purchased:", std::nullopt, Value("no"s), Value("no"s)},
  };
}

// Skips cases with nothing stored, so their keys remain absent from the store.
void write_all(PrefStore& store, const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    if (c.stored) put(store, c.key, *c.stored);
  }
}

// Compares the shown text and not the values themselves, since -0.0f == 0.0f holds and a lost sign
// would pass unnoticed. `when` tells apart the failures of the same case at different stages.
void expect_reads(PrefStore& store, const std::vector<ReadCase>& cases, const char* when) {
  for (const auto& c : cases) {
    EXPECT_EQ(show(get(store, c.key, c.fallback)), show(c.expected)) << c.label << ", " << when;
  }
}

TEST(PrefsValues, ReadsGiveStoredValueOrFallbackAndSurviveReopening) {
  const auto cases = read_cases();
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  {
    // The inner scope destroys the store and closes its file, so the second round of reads comes
    // from disk through a new store.
    auto store = PrefStore::open(file);
    EXPECT_EQ(store->file(), file);
    write_all(*store, cases);
    expect_reads(*store, cases, "as written");
  }
  auto reopened = PrefStore::open(file);
  EXPECT_FALSE(reopened->moved_aside());
  expect_reads(*reopened, cases, "after reopening");
}

// Runs the same value cases as the file test, so the store without a file must convert between
// kinds and fall back in the same way. An empty path is how such a store says it has no file.
TEST(PrefsValues, InMemoryStoreHasNoFileAndKeepsValues) {
  const auto cases = read_cases();
  auto store = PrefStore::open_in_memory();
  EXPECT_TRUE(store->file().empty());
  write_all(*store, cases);
  expect_reads(*store, cases, "in memory");
}

// Writes int, int, float and text in turn to one key. The final listing has a single row for that
// key, with the kind and value of the last write.
TEST(PrefsWrites, OverwriteReplacesValueAndKind) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  {
    auto store = PrefStore::open(file);
    // This key differs from the one being overwritten by just its missing ": ", so a store that
    // trimmed or normalised keys would overwrite this row and fail the listing below.
    store->set_text("Big One Purchased", "untouched");
    store->set_int("Big One Purchased: ", 1);
    store->set_int("Big One Purchased: ", 2);
    EXPECT_EQ(store->get_int("Big One Purchased: ", -1), 2);
    store->set_float("Big One Purchased: ", 2.5f);
    // The int written earlier must be gone: the row now holds 2.5, which is no whole number, so
    // reading it as an int gives the fallback -1 and not the old 2.
    EXPECT_EQ(store->get_int("Big One Purchased: ", -1), -1);
    EXPECT_EQ(store->get_float("Big One Purchased: ", -1.0f), 2.5f);
    store->set_text("Big One Purchased: ", "yes");
  }
  auto reopened = PrefStore::open(file);
  EXPECT_EQ(show(reopened->entries()),
            "[Big One Purchased] text = text \"untouched\" (9 bytes)\n"
            "[Big One Purchased: ] text = text \"yes\" (3 bytes)\n");
  EXPECT_EQ(reopened->get_float("Big One Purchased: ", -1.0f), -1.0f);
}

// A refused write is reported through the log and not by an exception, and the value from before
// stays readable.
TEST(PrefsWrites, NanIsRefusedWithAnErrorAndKeepsTheOldValue) {
  auto store = PrefStore::open_in_memory();
  store->set_float("Volume", 0.25f);
  // Starts after the first write, so the single line expected below belongs to the refused one.
  log::Capture capture;
  store->set_float("Volume", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(store->get_float("Volume", -1.0f), 0.25f);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Error);
  EXPECT_TRUE(capture.contains("\"Volume\"")) << capture.lines()[0].text;
}

// Keys are inserted out of order, so the listing has to sort them. "a", "a " and "a:" show the
// rule for prefixes: the shorter key comes first, then the space (0x20), then the colon (0x3a).
// The empty key sorts before everything.
TEST(PrefsEntries, AreOrderedByKeyBytes) {
  auto store = PrefStore::open_in_memory();
  EXPECT_TRUE(store->entries().empty());
  // Upper case sorts before lower, a space before a colon, and UTF-8 after ASCII: byte order, not a
  // locale's or a case-folding one.
  store->set_text("\xc3\xa9t\xc3\xa9", "summer");
  store->set_int("b", 2);
  store->set_float("a:", 0.5f);
  store->set_int("a", 1);
  store->set_text("B", "big");
  store->set_int("a ", 3);
  store->set_int("", 0);
  store->set_float("Z", -1.5f);
  EXPECT_EQ(show(store->entries()),
            "[] int = int 0\n"
            "[B] text = text \"big\" (3 bytes)\n"
            "[Z] float = float -1.5 [0xbfc00000]\n"
            "[a] int = int 1\n"
            "[a ] int = int 3\n"
            "[a:] float = float 0.5 [0x3f000000]\n"
            "[b] int = int 2\n"
            "[\xc3\xa9t\xc3\xa9] text = text \"summer\" (6 bytes)\n");
}

TEST(PrefsKindName, NamesEachKind) {
  const std::vector<std::pair<Kind, std::string_view>> names = {
      {Kind::Int, "int"}, {Kind::Float, "float"}, {Kind::Text, "text"}};
  for (const auto& [kind, name] : names) EXPECT_EQ(kind_name(kind), name);
}

// The mark every store of ours carries, "FHOP" in ASCII. Stores out in the world hold this number, so it
// is written out here rather than taken from the header.
constexpr std::int64_t kOurMark = 0x46484F50;

// The file's application id, read without opening it as a store.
std::int64_t application_id(const fs::path& file) {
  // Returns -1 if the file can't be opened or queried as a database. A database that never had an
  // id set gives 0, so the two outcomes stay distinct.
  sqlite3* db = nullptr;
  std::int64_t id = -1;
  // Read-only without the create flag, so asking about a missing file fails rather than leaving a
  // new one in the folder under test.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      id = sqlite3_column_int64(statement, 0);
    // The statement must be finalized before the connection is closed, because sqlite3_close
    // refuses while a statement is still open. Both calls accept null, so a failed open or prepare
    // needs no branch of its own.
    sqlite3_finalize(statement);
  }
  // Runs after a failed open as well, since SQLite can hand back a handle even then and it still
  // has to be released.
  sqlite3_close(db);
  return id;
}

// Keeps the order of the listing, so comparing the result with a case's expected keys checks the
// order of the damaged rows too.
std::vector<std::string> keys_of(const std::vector<PrefStore::DamagedRow>& rows) {
  std::vector<std::string> keys;
  for (const auto& row : rows) keys.push_back(row.key);
  return keys;
}

// Runs `body` in a child process and gives its exit status, or 128 + the signal that ended it. The child
// never returns into the test framework.
int in_child(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // Stays 99 if the body throws, so an escaped exception is told apart from the small codes the
    // bodies return themselves.
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    // _exit skips static destructors, exit handlers and the flushing of stdio buffers. With a
    // plain exit the child could print test output it inherited from the parent a second time.
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by signal 9, for example, gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Leaves a journal as a crash mid-write does: a child starts a write to the store big enough to reach the
// file before its end, and dies there.
void leave_unfinished_write(const fs::path& file) {
  // The connection is left open and the transaction uncommitted on purpose. in_child ends the
  // process with _exit, so SQLite gets no chance to roll back and delete its journal, which
  // closing the connection would do.
  in_child([&] {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A cache of one page makes SQLite spill changed pages into the database file before any
    // commit, and the journal must be on disk before that happens. The 300 rows carry 200
    // characters each, about 60,000 bytes, which is far more than one page.
    sqlite3_exec(db,
                 "PRAGMA cache_size = 1; BEGIN;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                 " INSERT INTO prefs SELECT 'Key ' || i, 'text', printf('%.200c', 'x') FROM n;",
                 nullptr, nullptr, nullptr);
    return 0;
  });
  // Guards the tests that depend on the journal: without it they would be looking at a perfectly
  // sound store. A failure here returns from this helper alone; the calling test goes on and
  // reports its own failures.
  ASSERT_TRUE(fs::exists(file.string() + "-journal"));
}

// Two folder levels are missing and one of them has a space in its name. The mark is read while
// the store is still open, so it must already be committed by then.
TEST(PrefsOpen, CreatesMissingFolders) {
  TempFolder folder;
  const fs::path file = folder / "saves/player one/prefs.sqlite3";
  auto store = PrefStore::open(file);
  store->set_int("Lives", 3);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_FALSE(store->moved_aside());
  EXPECT_EQ(application_id(file), kOurMark);
}

// A file of zero bytes counts as a new store and not as damage: nothing is moved aside and nothing
// is logged, yet the file gets the mark and keeps what is written to it.
TEST(PrefsOpen, EmptyFileIsAnEmptyStore) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  write_bytes(file, "");
  log::Capture capture;
  {
    auto store = PrefStore::open(file);
    EXPECT_FALSE(store->moved_aside());
    EXPECT_TRUE(store->entries().empty());
    store->set_int("Lives", 3);
  }
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(application_id(file), kOurMark);
  EXPECT_EQ(PrefStore::open(file)->get_int("Lives", 0), 3);
}

// When no store can be made at all, open throws instead of falling back to some other place, and
// the message must hold the full path.
TEST(PrefsOpen, UnwritableLocationThrowsWithThePath) {
  struct Case {
    const char* label;
    std::string file;  // relative to the test's folder
  };
  // A regular file where a folder should be stops even root.
  const std::vector<Case> cases = {
      {"folder under a regular file", "blocker/sub/prefs.sqlite3"},
      {"folder that is a regular file", "blocker/prefs.sqlite3"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    write_bytes(folder / "blocker", "not a folder");
    // Taken after the blocker is in place, so the comparison at the end covers both the blocker's
    // content and anything new in the folder.
    const std::string before = snapshot(folder.path());
    const fs::path file = folder / c.file;
    try {
      PrefStore::open(file);
      // Reached just when open returned normally. ADD_FAILURE records that without ending the
      // test, so the remaining case still runs.
      ADD_FAILURE() << c.label << ": no PrefsError";
    } catch (const PrefsError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos)
          << c.label << ": " << error.what();
    }
    // Nothing was moved aside or made in its place.
    EXPECT_EQ(snapshot(folder.path()), before) << c.label;
  }
}

// An id of some other program's.
const std::string kOtherMark = "PRAGMA application_id = 305419896;";
const std::string kOtherTable =
    "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ada', 3);";

// Our table as the game makes it, holding "Coins" = 12 and then `rows`, with the table's checks off so a
// row can break them.
std::function<void(const fs::path&)> our_store(bool marked, const std::string& rows) {
  // Captures by copy because the returned function outlives this call: the damage cases keep it in
  // a table and run it later. With `marked` false the application id stays at SQLite's default of
  // 0, which is what a store from before the mark looks like.
  return [=](const fs::path& file) {
    // The order of the SQL matters. The table must exist before the inserts, and the checks must
    // be off before `rows` runs, or SQLite would refuse the broken rows and the file would hold no
    // damage.
    make_database(file,
                  (marked ? "PRAGMA application_id = " + std::to_string(kOurMark) + ";" : ""s) + kTable +
                      "PRAGMA ignore_check_constraints = ON; INSERT INTO prefs VALUES('Coins', 'int', 12);" +
                      rows);
  };
}

// One way a store's file can be wrong, with a function that builds it at a given path. The tests
// for opening to write and for opening read-only both walk the same table.
struct DamageCase {
  const char* label;
  std::function<void(const fs::path&)> make;
  // Kept stores are ours and open as they are (marked, if they predate the mark); the rest are not ours
  // or not readable, and go aside whole.
  bool kept = false;
  // Of a kept store: its damaged rows, in key order. Beside them each kept store holds "Coins" = 12.
  std::vector<std::string> damaged_keys = {};
};

std::vector<DamageCase> damage_cases() {
  // In the kept cases one column contradicts another. 4294967296 is 2^32, whose low 32 bits are
  // all zero, so a reader that cut it down would return a plausible 0 rather than notice the
  // damage. The last case inserts "Volume" before "Lives" but expects "Lives" first, because
  // damaged rows are listed by key.
  return {
      {"garbage bytes", [](const fs::path& file) { write_bytes(file, garbage('g')); }},
      {"a few stray bytes", [](const fs::path& file) { write_bytes(file, "oops"); }},
      {"a folder",
       [](const fs::path& file) {
         // The folder has content of its own, so the snapshot after the move also proves that what
         // was inside came along.
         fs::create_directories(file / "inside");
         write_bytes(file / "inside" / "note.txt", "left by hand");
       }},
      {"another program's database",
       [](const fs::path& file) { make_database(file, kOtherMark + kOtherTable); }},
      {"another program's database without an id",
       [](const fs::path& file) { make_database(file, kOtherTable); }},
      {"our table under another program's id",
       [](const fs::path& file) {
         // Table and row are just as ours would be, and the id alone differs. A foreign id
         // outweighs a matching table.
         make_database(file, kOtherMark + kTable + "INSERT INTO prefs VALUES('Lives', 'int', 3);");
       }},
      {"our table among another program's, unmarked",
       [](const fs::path& file) {
         // Without the mark, a matching prefs table is not enough when other tables stand beside
         // it.
         make_database(file, kTable + kOtherTable + "INSERT INTO prefs VALUES('Lives', 'int', 3);");
       }},
      {"our mark without our table",
       [](const fs::path& file) {
         // The reverse of the cases above: the mark alone does not make a file ours if the prefs
         // table is missing.
         make_database(file, "PRAGMA application_id = " + std::to_string(kOurMark) + ";" + kOtherTable);
       }},
      {"prefs table of another shape",
       [](const fs::path& file) {
         make_database(file,
                       "CREATE TABLE prefs(name TEXT, score INTEGER); INSERT INTO prefs VALUES('Lives', 3);");
       }},
      {"prefs table with a column missing",
       [](const fs::path& file) {
         make_database(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);");
       }},
      {"prefs table without its kind check",
       [](const fs::path& file) {
         // The columns match ours in name and type and the row is valid; what differs is the
         // missing check on `kind`. The table's definition has to match, not merely its columns.
         make_database(
             file,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL);"
             "INSERT INTO prefs VALUES('Lives', 'int', 1);");
       }},
      {"prefs as a view",
       [](const fs::path& file) {
         // A view can offer the right column names under the right name, so a query on prefs would
         // succeed although no such table exists.
         make_database(file, "CREATE TABLE t(key, kind, value); CREATE VIEW prefs AS SELECT * FROM t;");
       }},
      {"torn page",
       [](const fs::path& file) {
         make_database(file,
                       kTable +
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                           " INSERT INTO prefs SELECT 'Key ' || i, 'text', printf('%.200c', 'x') FROM n;");
         std::string bytes = read_bytes(file);
         // The overwrite below needs a second page with more after it, so the file must be larger
         // than 3 * 4096 = 12288 bytes.
         ASSERT_GT(bytes.size(), 3u * 4096u);
         // Replaces bytes 4096 to 8191, the second page, with 0xff and keeps the file's length.
         // The first page, with SQLite's header and the schema, stays intact, so the damage shows
         // only once the store looks past it.
         bytes.replace(4096, 4096, 4096, '\xff');
         write_bytes(file, bytes);
       }},
      // A link is never followed, wherever it points: the store is a file of its own in its folder.
      {"a link to a store of ours elsewhere",
       [](const fs::path& file) {
         // Holds a sound, marked store at the target. Following the link would therefore find a
         // usable store, and the case would fail because nothing was moved aside.
         fs::create_directories(file.parent_path() / "elsewhere");
         our_store(true, "")(file.parent_path() / "elsewhere" / "prefs.sqlite3");
         fs::create_symlink(file.parent_path() / "elsewhere" / "prefs.sqlite3", file);
       }},
      {"a link to nothing",
       [](const fs::path& file) {
         fs::create_symlink(file.parent_path() / "elsewhere" / "prefs.sqlite3", file);
       }},
      {"a link to itself", [](const fs::path& file) { fs::create_symlink(file.filename(), file); }},
      {"a store from before the mark", our_store(false, ""), true},
      {"text stored under int",
       our_store(true, "INSERT INTO prefs VALUES('Lives', 'int', 'three');"),
       true,
       {"Lives"}},
      {"real stored under int",
       our_store(true, "INSERT INTO prefs VALUES('Lives', 'int', 3.0);"),
       true,
       {"Lives"}},
      {"integer stored under float",
       our_store(true, "INSERT INTO prefs VALUES('Volume', 'float', 1);"),
       true,
       {"Volume"}},
      {"blob stored under int",
       our_store(true, "INSERT INTO prefs VALUES('Lives', 'int', x'0300');"),
       true,
       {"Lives"}},
      {"blob stored under text",
       our_store(true, "INSERT INTO prefs VALUES('Name', 'text', x'416461');"),
       true,
       {"Name"}},
      {"int beyond 32 bits",
       our_store(true, "INSERT INTO prefs VALUES('Gems', 'int', 4294967296);"),
       true,
       {"Gems"}},
      {"unknown kind", our_store(true, "INSERT INTO prefs VALUES('Lives', 'bool', 1);"), true, {"Lives"}},
      {"damaged rows in a store from before the mark",
       our_store(false,
                 "INSERT INTO prefs VALUES('Volume', 'float', 'loud');"
                 "INSERT INTO prefs VALUES('Lives', 'int', x'03');"),
       true,
       {"Lives", "Volume"}},
  };
}

// Matches a whole name: the store's name, ".damaged-", a UTC time stamp and an optional counter.
// As regex_match allows nothing after that, a moved "-journal" companion does not count as a moved
// store.
const std::regex kMovedName(R"(prefs\.sqlite3\.damaged-\d{8}T\d{6}Z(-\d+)?)");

// The damaged store sits untouched at the new name, the log says where, and the fresh store works and lasts.
void expect_moved_aside(const fs::path& file, const std::optional<fs::path>& moved, const std::string& before,
                        const log::Capture& capture, const char* label) {
  // Fatal, because the lines below dereference the optional. It ends this helper only, and the
  // calling test carries on.
  ASSERT_TRUE(moved) << label;
  EXPECT_EQ(moved->parent_path(), file.parent_path()) << label;
  EXPECT_TRUE(std::regex_match(moved->filename().string(), kMovedName)) << label << ": " << *moved;
  // Compared inside EXPECT_TRUE and not with EXPECT_EQ, so a mismatch prints the label rather than
  // kilobytes of binary content.
  EXPECT_TRUE(snapshot(*moved) == before) << label << ": moved store differs from the damaged one";
  EXPECT_TRUE(capture.contains("preference store " + file.string() + " could not be read (")) << label;
  EXPECT_TRUE(capture.contains("); moved it to " + moved->string() + " and started a fresh one")) << label;
  for (const auto& line : capture.lines())
    EXPECT_EQ(line.level, log::Level::Warning) << label << ": " << line.text;
}

// Looks at the folder's top level only, and in no particular order, so callers check the count
// before they use an element.
std::vector<fs::path> moved_copies(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (std::regex_match(entry.path().filename().string(), kMovedName)) found.push_back(entry.path());
  return found;
}

// Each case opens the damaged file, checks what the open did, writes a value, and then opens the
// file again. The second open must find an ordinary marked store, which shows that the repair is
// done once and lasts.
TEST(PrefsDamaged, StoreThatIsNotOursIsMovedAsideAndOursIsKeptWithOnlyItsDamagedRowsLost) {
  for (const auto& c : damage_cases()) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    // Must be taken before the open, which is allowed to rename or change the file.
    const std::string before = snapshot(file);
    {
      // The scope ends the store and the capture before the application id is read and the file is
      // reopened.
      log::Capture capture;
      auto store = PrefStore::open(file);
      if (!c.kept) {
        expect_moved_aside(file, store->moved_aside(), before, capture, c.label);
        EXPECT_EQ(capture.lines().size(), 1u) << c.label;
        EXPECT_EQ(store->get_int("Lives", -1), -1) << c.label;
        EXPECT_TRUE(store->entries().empty()) << c.label;
        store->set_int("Lives", 5);
      } else {
        EXPECT_FALSE(store->moved_aside()) << c.label;
        EXPECT_TRUE(moved_copies(folder.path()).empty()) << c.label;
        EXPECT_EQ(store->get_int("Coins", -1), 12) << c.label;
        const auto listing = store->list();
        EXPECT_EQ(show(listing.entries), "[Coins] int = int 12\n") << c.label;
        EXPECT_EQ(keys_of(listing.damaged_rows), c.damaged_keys) << c.label;
        for (const auto& key : c.damaged_keys) {
          // A new capture for each key, so the count below covers just the two reads that follow
          // and not the messages from opening or listing.
          log::Capture reading;
          EXPECT_EQ(store->get_int(key, -1), -1) << c.label << ": " << key;
          EXPECT_EQ(store->get_text(key, "none"), "none") << c.label << ": " << key;
          // One warning per read: get_int and get_text each report the damaged row, and each
          // message has to quote the key.
          ASSERT_EQ(reading.lines().size(), 2u) << c.label << ": " << key;
          for (const auto& line : reading.lines()) {
            EXPECT_EQ(line.level, log::Level::Warning) << c.label << ": " << line.text;
            EXPECT_NE(line.text.find("\"" + key + "\""), std::string::npos) << c.label << ": " << line.text;
          }
          // Replaces the damaged row with an int, whatever kind it claimed before. The reopened
          // store is then expected to list no damaged rows and to read 5 here.
          store->set_int(key, 5);
        }
        // Only errors are ruled out here, since a kept store may log an info line when it is
        // marked and warnings about its damaged rows.
        for (const auto& line : capture.lines())
          EXPECT_NE(line.level, log::Level::Error) << c.label << ": " << line.text;
      }
    }
    EXPECT_EQ(application_id(file), kOurMark) << c.label;
    auto reopened = PrefStore::open(file);
    EXPECT_FALSE(reopened->moved_aside()) << c.label;
    if (!c.kept) {
      EXPECT_EQ(reopened->get_int("Lives", -1), 5) << c.label;
    } else {
      // Written again, a damaged row is a sound one.
      EXPECT_TRUE(reopened->list().damaged_rows.empty()) << c.label;
      EXPECT_EQ(reopened->get_int("Coins", -1), 12) << c.label;
      for (const auto& key : c.damaged_keys)
        EXPECT_EQ(reopened->get_int(key, -1), 5) << c.label << ": " << key;
    }
  }
}

TEST(PrefsDamaged, StoreFromBeforeTheMarkIsMarkedWithAnInfoLine) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  our_store(false, "")(file);
  // Makes sure the file really starts without a mark; SQLite reports 0 when no id was ever set.
  ASSERT_EQ(application_id(file), 0);
  log::Capture capture;
  // The returned store is a temporary that is destroyed at the end of this statement, so the id
  // below is read from a file nobody holds open.
  PrefStore::open(file);
  EXPECT_EQ(application_id(file), kOurMark);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Info);
  EXPECT_TRUE(capture.contains(file.string())) << capture.lines()[0].text;
}

TEST(PrefsDamaged, JournalMovesAlongWithTheStore) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  const fs::path journal = folder / "prefs.sqlite3-journal";
  // The two files get different seeds, so the checks below can tell that the journal's own bytes
  // ended up at the journal's new name.
  write_bytes(file, garbage('s'));
  write_bytes(journal, garbage('j'));
  const auto store = PrefStore::open(file);
  ASSERT_TRUE(store->moved_aside());
  // The companion takes the moved store's new name plus its usual suffix, so SQLite would still
  // pair the two files.
  EXPECT_TRUE(read_bytes(store->moved_aside()->string() + "-journal") == garbage('j'));
  // A journal left at the old name would sit beside the fresh store, where SQLite would take it
  // for that store's own.
  EXPECT_FALSE(fs::exists(journal));
}

// What a link at the store's path points at is never touched: no store is made at a missing target, and
// one that is there is neither read nor written.
TEST(PrefsDamaged, ALinkInTheStoresPlaceIsMovedAsideWithoutFollowingIt) {
  for (const bool target_there : {false, true}) {
    SCOPED_TRACE(target_there ? "a store at the target" : "nothing at the target");
    // The target lives in a separate folder, so one snapshot of that folder covers both a changed
    // target and a newly created one.
    TempFolder folder, elsewhere;
    const fs::path file = folder / "prefs.sqlite3";
    const fs::path target = elsewhere / "prefs.sqlite3";
    if (target_there) our_store(true, "")(target);
    fs::create_symlink(target, file);
    const std::string before = snapshot(elsewhere.path());
    {
      auto store = PrefStore::open(file);
      ASSERT_TRUE(store->moved_aside());
      // symlink_status looks at the link itself. Without it the check would follow the link to its
      // target, and fail outright where there is none.
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*store->moved_aside())));
      // The store at the target holds "Coins" = 12, so reading 12 here would mean that the link
      // had been followed.
      EXPECT_EQ(store->get_int("Coins", -1), -1);
      store->set_int("Coins", 99);
      // Writes through a group as well, as a second path by which something could reach the
      // target.
      store->write_together([&] { store->set_int("Lives", 3); });
    }
    // The name now belongs to a real file in the folder, and no longer to a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(PrefStore::open(file)->get_int("Coins", -1), 99);
    EXPECT_TRUE(snapshot(elsewhere.path()) == before) << "what the link pointed at changed";
  }
}

// A journal SQLite cannot use or trust beside a sound store (a folder, a link, a FIFO) would stop every
// launch: it alone goes aside, named in the log, and the store stays in use with all it holds.
TEST(PrefsDamaged, AForeignJournalIsMovedAsideAndTheStoreKept) {
  // Describes something SQLite can't use, placed where it looks for a journal or a write-ahead
  // log. `type` is checked before and after the move, to show that the thing itself was moved and
  // not replaced or followed.
  struct Case {
    const char* label;
    const char* companion;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const std::vector<Case> cases = {
      {"a folder as the journal", "-journal",
       [](const fs::path& path) {
         fs::create_directory(path);
         write_bytes(path / "note.txt", "left by hand");
       },
       fs::file_type::directory},
      {"a folder as the write-ahead log", "-wal", [](const fs::path& path) { fs::create_directory(path); },
       fs::file_type::directory},
      {"a link to nothing as the journal", "-journal",
       [](const fs::path& path) { fs::create_symlink(path.string() + ".gone", path); },
       fs::file_type::symlink},
      {"a link to itself as the journal", "-journal",
       [](const fs::path& path) { fs::create_symlink(path.filename(), path); }, fs::file_type::symlink},
      {"a FIFO as the journal", "-journal",
       [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, fs::file_type::fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    const fs::path companion = file.string() + c.companion;
    // The store is built first, since SQLite would already trip over the companion while the
    // database was being made.
    our_store(true, "")(file);
    c.make(companion);
    // Only the game moves it: a listing reports it and leaves the folder as it is.
    try {
      PrefStore::open_read_only(file);
      ADD_FAILURE() << "no PrefsError";
    } catch (const PrefsError& error) {
      EXPECT_NE(std::string(error.what()).find(companion.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(fs::symlink_status(companion).type(), c.type);
    {
      log::Capture capture;
      auto store = PrefStore::open(file);
      EXPECT_FALSE(store->moved_aside());
      EXPECT_EQ(store->get_int("Coins", -1), 12);
      // A group write needs a journal of its own, so it proves that the name has been freed and
      // not merely that reading works. The value 13 is looked for again after reopening.
      store->write_together([&] { store->set_int("Coins", 13); });
      ASSERT_EQ(capture.lines().size(), 1u);
      EXPECT_EQ(capture.lines()[0].level, log::Level::Warning);
      EXPECT_TRUE(capture.contains(companion.string() + " beside it")) << capture.lines()[0].text;
      EXPECT_TRUE(capture.contains("moved it to " + folder.path().string() + "/prefs.sqlite3.damaged-"))
          << capture.lines()[0].text;
    }
    // Moved companions end in their suffix and so do not match kMovedName. They are found by that
    // suffix instead, leaving out the original path in case the name is in use again.
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (entry.path().filename().string().ends_with(c.companion) && entry.path() != companion)
        moved.push_back(entry.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(fs::symlink_status(moved[0]).type(), c.type) << moved[0];
    EXPECT_EQ(PrefStore::open(file)->get_int("Coins", -1), 13);
  }
}

// A row the game could not read is never written over before the store as it was is kept: a copy,
// once a session, holding every row as it stood, then the write goes ahead in the store in use.
TEST(PrefsDamaged, ARowThatGaveTheFallbackIsKeptInACopyBeforeItIsWrittenOver) {
  // Each case has a row that a read can't deliver as asked, either because the kinds don't fit or
  // because the row is damaged. `in_a_group` chooses whether the write that follows is made alone
  // or inside write_together.
  struct Case {
    const char* label;
    std::string rows;  // beside "Coins" = 12
    // Must make exactly one read of "levelIndex" that ends in the fallback, since the test expects
    // a single warning from it.
    std::function<void(PrefStore&)> read;
    bool in_a_group;
  };
  const std::vector<Case> cases = {
      {"a fraction read as an int", "INSERT INTO prefs VALUES('levelIndex', 'float', 3.5);",
       [](PrefStore& store) { EXPECT_EQ(store.get_int("levelIndex", 0), 0); }, true},
      {"text read as a float", "INSERT INTO prefs VALUES('levelIndex', 'text', 'three');",
       [](PrefStore& store) { EXPECT_EQ(store.get_float("levelIndex", 0.5f), 0.5f); }, false},
      {"a damaged row", "INSERT INTO prefs VALUES('levelIndex', 'int', x'03');",
       [](PrefStore& store) { EXPECT_EQ(store.get_int("levelIndex", 0), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    our_store(true, c.rows)(file);
    const std::string before = read_bytes(file);
    // Listed through a read-only store, so that taking this record changes nothing in the file
    // before the real open.
    const auto original = PrefStore::open_read_only(file)->list();
    // "[Coins] int = int 12\n" is 21 characters long and sorts first, because "C" comes before
    // "l". Everything from position 21 on describes the "levelIndex" row, or is empty if that row
    // is damaged and so not among the entries.
    ASSERT_EQ(show(original.entries).substr(0, 21), "[Coins] int = int 12\n");
    auto store = PrefStore::open(file);
    {
      log::Capture reading;
      c.read(*store);
      ASSERT_EQ(reading.lines().size(), 1u);
      EXPECT_EQ(reading.lines()[0].level, log::Level::Warning);
      EXPECT_TRUE(reading.contains("\"levelIndex\"")) << reading.lines()[0].text;
    }
    // Rows it read as they are get written over as ever.
    store->set_int("Coins", 13);
    // "Coins" was not part of the failed read, so writing it makes no copy. It also leaves 13 in
    // the store, a value the copy is checked for below.
    EXPECT_TRUE(moved_copies(folder.path()).empty());

    log::Capture writing;
    // Writes the affected key first and "Coins" second. The copy must still show "Coins" as 13,
    // which proves that it was taken before these writes and, in a group, does not contain the
    // group's own changes.
    const auto write = [&] {
      store->set_int("levelIndex", 1);
      store->set_int("Coins", 14);
    };
    if (c.in_a_group) {
      store->write_together(write);
    } else {
      write();
    }
    const auto copies = moved_copies(folder.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(writing.contains("copied it to " + copies[0].string())) << c.label;
    EXPECT_TRUE(writing.contains("\"levelIndex\""));
    for (const auto& line : writing.lines()) EXPECT_EQ(line.level, log::Level::Warning) << line.text;
    // The copy holds the row as it stood, beside what was written before it was needed.
    const auto listing = PrefStore::open_read_only(copies[0])->list();
    // Puts the expected listing together from the new "Coins" line and the untouched rest of the
    // original. With 'float' 3.5 the rest is the "levelIndex" line; with the blob it is empty, and
    // the key shows up among the damaged rows instead.
    EXPECT_EQ(show(listing.entries), "[Coins] int = int 13\n" + show(original.entries).substr(21));
    EXPECT_EQ(keys_of(listing.damaged_rows), keys_of(original.damaged_rows));
    // The store in use has the writes; a later write over the same key needs no second copy.
    EXPECT_EQ(store->get_int("levelIndex", -1), 1);
    EXPECT_EQ(store->get_int("Coins", -1), 14);
    store->set_int("levelIndex", 2);
    EXPECT_EQ(moved_copies(folder.path()).size(), 1u);
    EXPECT_NE(read_bytes(file), before);
  }
}

TEST(PrefsDamaged, EachDamagedStoreKeepsItsOwnCopy) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  write_bytes(file, garbage('1'));
  // The temporary store closes at the end of the statement, leaving a fresh database at the path.
  // The next line overwrites that file with new garbage.
  const auto first = PrefStore::open(file)->moved_aside();
  write_bytes(file, garbage('2'));
  const auto second = PrefStore::open(file)->moved_aside();
  ASSERT_TRUE(first && second);
  // Both moves can fall within the same second and so get the same time stamp. The optional
  // counter in the name is what keeps the second from replacing the first.
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(std::regex_match(second->filename().string(), kMovedName)) << *second;
  EXPECT_TRUE(read_bytes(*first) == garbage('1'));
  EXPECT_TRUE(read_bytes(*second) == garbage('2'));
}

TEST(PrefsDamaged, DamageFoundMidRunIsMovedAsideAndTheCallCarriesOn) {
  struct Case {
    const char* label;
    std::function<void(PrefStore&)> call;
    // -1 stands for a key that must be absent, because the values are read with -1 as the
    // fallback.
    std::map<std::string, std::int32_t> after;  // what the fresh store holds once the call is done
  };
  const std::vector<Case> cases = {
      {"read", [](PrefStore& store) { EXPECT_EQ(store.get_int("Lives", -1), -1); }, {{"Lives", -1}}},
      {"write", [](PrefStore& store) { store.set_int("Lives", 9); }, {{"Lives", 9}}},
      {"listing", [](PrefStore& store) { EXPECT_TRUE(store.entries().empty()); }, {{"Lives", -1}}},
      // The whole group goes to the fresh store, not just what followed the damage.
      {"group of writes",
       [](PrefStore& store) {
         // "Coins" is set before "Lives", so losing the first write while moving to the fresh
         // store would show as "Coins" missing afterwards.
         store.write_together([&] {
           store.set_int("Coins", 4);
           store.set_int("Lives", 9);
         });
       },
       {{"Coins", 4}, {"Lives", 9}}},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    auto store = PrefStore::open(file);
    store->set_int("Lives", 3);
    // Overwrites the file while the store is open and in use, so the damage is first met by the
    // call under test and not by open. The "Lives" = 3 saved above goes aside with the old file's
    // place in the store, and must not be seen again.
    write_bytes(file, garbage('m'));
    log::Capture capture;
    c.call(*store);
    expect_moved_aside(file, store->moved_aside(), garbage('m'), capture, c.label);
    for (const auto& [key, value] : c.after)
      EXPECT_EQ(store->get_int(key, -1), value) << c.label << ": " << key;
    // Closes the fresh store, so the second loop checks what it saved and not what it remembers.
    store.reset();
    auto reopened = PrefStore::open(file);
    for (const auto& [key, value] : c.after)
      EXPECT_EQ(reopened->get_int(key, -1), value) << c.label << ": " << key << " after reopening";
  }
}

// --- Groups of writes --------------------------------------------------------------------------------

// The profile as the game saves it: six keys that only make sense together.
const std::vector<std::string> kProfileKeys = {"levelIndex",        "coins",           "SOUND", "vibration",
                                               "equippedHarvester", "Level:1:Attempt:"};

// Gives all six keys the same number. A mixture of two saves then shows at once as two different
// numbers in one profile.
void save_profile(PrefStore& store, std::int32_t value) {
  store.write_together([&] {
    for (const auto& key : kProfileKeys) store.set_int(key, value);
  });
}

// A missing key shows as -1, so a partly written profile can't look like a whole one.
std::string profile(PrefStore& store) {
  std::string shown;
  for (const auto& key : kProfileKeys) shown += key + "=" + std::to_string(store.get_int(key, -1)) + " ";
  return shown;
}

TEST(PrefsGroups, AGroupLandsWholeSeesItsOwnWritesAndLasts) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  log::Capture capture;
  {
    auto store = PrefStore::open(file);
    store->set_int("coins", 1);
    store->write_together([&] {
      // Reads 1, written before the group, and stores 1 + 10 = 11. The read below must return 11
      // although nothing has been committed yet.
      store->set_int("coins", store->get_int("coins", 0) + 10);
      EXPECT_EQ(store->get_int("coins", -1), 11) << "a read in the group sees the group's write";
      // A nested group joins this one.
      store->write_together([&] {
        store->set_float("Volume", 0.5f);
        store->set_text("Player Name", "Ada");
      });
      store->set_int("levelIndex", 2);
    });
    // Writes after the group are their own again.
    store->set_int("SOUND", 0);
  }
  // The capture spans the whole session, so a group that works, nested or not, must log nothing.
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(show(PrefStore::open(file)->entries()),
            "[Player Name] text = text \"Ada\" (3 bytes)\n"
            "[SOUND] int = int 0\n"
            "[Volume] float = float 0.5 [0x3f000000]\n"
            "[coins] int = int 11\n"
            "[levelIndex] int = int 2\n");
}

// A type of its own, so the test catches just the exception it threw itself and anything else
// still fails the test.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// First saves 2, 50 and 0.25, then runs a group that fails partway. Afterwards the listing must
// equal the saved one, and a single later write must still work and be kept.
TEST(PrefsGroups, OneRefusedWriteRollsTheWholeGroupBack) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    std::function<void(PrefStore&)> group;  // writes levelIndex = 3, coins = 80, Volume and maybe more
    std::string error;                      // in the one error line; empty when nothing is logged
    bool throws = false;                    // the group throws Refused out to the caller
  };
  // Each NaN case makes three writes, and the log must speak of 3 whichever one was refused. The
  // count thus includes the refused write, those that come after it, and those made in a nested
  // group.
  const std::vector<Case> cases = {
      {"NaN in the middle",
       [=](PrefStore& store) {
         store.set_int("levelIndex", 3);
         store.set_float("Volume", kNaN);
         store.set_int("coins", 80);
       },
       "could not write \"Volume\""},
      {"NaN first",
       [=](PrefStore& store) {
         store.set_float("Volume", kNaN);
         store.set_int("levelIndex", 3);
         store.set_int("coins", 80);
       },
       "could not write \"Volume\""},
      {"NaN in a nested group",
       [=](PrefStore& store) {
         store.set_int("levelIndex", 3);
         store.write_together([&] { store.set_float("Volume", kNaN); });
         store.set_int("coins", 80);
       },
       "could not write \"Volume\""},
      {"a throw out of the group",
       [](PrefStore& store) {
         store.set_int("levelIndex", 3);
         store.set_float("Volume", 1.0f);
         throw Refused("the caller changed its mind");
       },
       "", true},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    auto store = PrefStore::open(file);
    store->write_together([&] {
      store->set_int("levelIndex", 2);
      store->set_int("coins", 50);
      store->set_float("Volume", 0.25f);
    });
    const std::string saved = show(store->entries());
    log::Capture capture;
    try {
      store->write_together([&] { c.group(*store); });
      // Reached only if the group returned normally, so a case marked as throwing fails here; the
      // catch below checks the opposite.
      EXPECT_FALSE(c.throws) << c.label << ": the throw was swallowed";
    } catch (const Refused&) {
      EXPECT_TRUE(c.throws) << c.label;
    }
    EXPECT_EQ(show(store->entries()), saved) << c.label;
    if (c.error.empty()) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(capture.lines().empty()) << c.label << ": " << capture.lines().front().text;
    } else {
      ASSERT_EQ(capture.lines().size(), 1u) << c.label;
      EXPECT_EQ(capture.lines()[0].level, log::Level::Error) << c.label;
      EXPECT_TRUE(capture.contains(c.error)) << c.label << ": " << capture.lines()[0].text;
      EXPECT_TRUE(capture.contains("rolled back the whole group of 3 writes"))
          << c.label << ": " << capture.lines()[0].text;
    }
    // The store is not left inside a transaction: the next write lands and lasts.
    store->set_int("coins", 60);
    store.reset();
    auto reopened = PrefStore::open(file);
    EXPECT_FALSE(reopened->moved_aside()) << c.label;
    // 2 and 0.25 come from the first group and 60 from the single write after the failure, so the
    // 3, the 80 and the 1.0 of the failed groups have left no trace.
    EXPECT_EQ(reopened->get_int("levelIndex", -1), 2) << c.label;
    EXPECT_EQ(reopened->get_int("coins", -1), 60) << c.label;
    EXPECT_EQ(reopened->get_float("Volume", -1.0f), 0.25f) << c.label;
  }
}

// The disk itself refuses: the child may not grow any file past the store's size, so the group's big
// write can't be journalled or saved.
TEST(PrefsGroups, AGroupTheDiskRefusesKeepsEveryOldValue) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  save_profile(*PrefStore::open(file), 1);
  // Runs in a child because the limit applies to the whole process and its hard half is lowered
  // too, which an ordinary user can't raise again. The parent then opens the store without a
  // limit.
  const int status = in_child([&] {
    auto store = PrefStore::open(file);
    // Measured after the open, so anything opening adds to the file still fits within the limit.
    const auto size = static_cast<rlim_t>(fs::file_size(file));
    // By default this signal would kill the child at the first write past the limit. Ignored, it
    // lets the write fail with an error that SQLite can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    log::Capture capture;
    store->write_together([&] {
      store->set_int("levelIndex", 2);
      store->set_int("coins", 2);
      // 262144 bytes, far more than the limit leaves room for. The small writes before and after
      // it must be lost with it.
      store->set_text("Saved Layout", std::string(256 * 1024, 'x'));
      for (const auto& key : kProfileKeys) store->set_int(key, 2);
    });
    // The child has no use for test assertions, so it sums up its result in the exit status: 0
    // when the failure was reported once and the store stayed in place, 2 or 3 otherwise, and 99
    // if something was thrown.
    const bool reported = capture.lines().size() == 1 && capture.lines()[0].level == log::Level::Error &&
                          capture.contains("rolled back the whole group");
    return reported && !store->moved_aside() ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "the child's write was not refused and reported once (2: no limit, 3: no report)";
  auto store = PrefStore::open(file);
  EXPECT_FALSE(store->moved_aside());
  EXPECT_TRUE(moved_copies(folder.path()).empty());
  EXPECT_EQ(profile(*store),
            "levelIndex=1 coins=1 SOUND=1 vibration=1 equippedHarvester=1 Level:1:Attempt:=1 ");
  EXPECT_EQ(store->get_text("Saved Layout", "none"), "none");
}

// A child saves the profile over and over and is killed at a random moment, again and again; after each
// kill the next open must find one whole save, never part of two.
TEST(PrefsGroups, AKillNeverSplitsAGroup) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  // Gives the first round a complete profile of zeros to find, even if the child is killed before
  // it saves anything.
  save_profile(*PrefStore::open(file), 0);
  // Printed when a round fails. It repeats the sequence of delays, though not the exact moment at
  // which a kill lands.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Up to 12 milliseconds, so a kill may land while the child is still opening the store, within a
  // save, or between two saves.
  std::uniform_int_distribution<int> delay_us(0, 12000);
  std::int32_t saved = 0;
  // Limited by time and not by rounds, so a slow machine runs fewer rounds rather than a longer
  // test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (int round = 1; std::chrono::steady_clock::now() < until; ++round) {
    // Forks directly and not through in_child, which waits for the child to end, whereas this one
    // has to be killed while it runs. The parent's store from the previous round is already
    // closed, as an open SQLite connection must not be carried across a fork.
    const pid_t child = fork();
    if (child == 0) {
      try {
        auto store = PrefStore::open(file);
        // Never ends by itself. Starting one above the last value found keeps the numbers rising
        // from round to round, which the check for lost saves depends on.
        for (std::int32_t value = saved + 1;; ++value) save_profile(*store, value);
      } catch (...) {
      }
      _exit(1);
    }
    // Has to come before the kill: a failed fork gives -1, and kill(-1, ...) would signal every
    // process the user may signal.
    ASSERT_GT(child, 0);
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended on its own";

    auto store = PrefStore::open(file);
    ASSERT_FALSE(store->moved_aside()) << "round " << round << ", seed " << seed;
    // The first key sets the number that all six must show. Which save survived is left open, as
    // the kill may have come before or after any commit.
    const std::int32_t first = store->get_int(kProfileKeys.front(), -1);
    const std::string expected = [&] {
      std::string shown;
      for (const auto& key : kProfileKeys) shown += key + "=" + std::to_string(first) + " ";
      return shown;
    }();
    ASSERT_EQ(profile(*store), expected) << "round " << round << ", seed " << seed;
    // A lower number than in the round before would mean that a committed save was undone by the
    // crash or by the recovery after it.
    ASSERT_GE(first, saved) << "a save was lost: round " << round << ", seed " << seed;
    saved = first;
  }
  // If the first child saves never finished, each round would compare the initial zeros with
  // themselves and prove nothing.
  EXPECT_GT(saved, 0) << "no child ever finished a save, so no kill landed between saves";
}

// --- Opening for reading only ------------------------------------------------------------------------

TEST(PrefsReadOnly, ReportsEveryDamagedStoreAndRowAndChangesNothing) {
  for (const auto& c : damage_cases()) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    // Covers the whole folder and not just the file, so a journal, a moved copy or a new store
    // beside it would count as a change.
    const std::string before = snapshot(folder.path());
    log::Capture capture;
    if (!c.kept) {
      // What open would move aside is an error here, and it has to name the store's path so that
      // the caller can report it.
      try {
        PrefStore::open_read_only(file);
        ADD_FAILURE() << c.label << ": no PrefsError";
      } catch (const PrefsError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos)
            << c.label << ": " << error.what();
      }
    } else {
      const auto store = PrefStore::open_read_only(file);
      // A null result means that no store exists at the path, so it would be wrong for a file that
      // was just made.
      ASSERT_TRUE(store) << c.label;
      const auto listing = store->list();
      EXPECT_EQ(show(listing.entries), "[Coins] int = int 12\n") << c.label;
      EXPECT_EQ(keys_of(listing.damaged_rows), c.damaged_keys) << c.label;
    }
    EXPECT_TRUE(snapshot(folder.path()) == before) << c.label << ": the folder changed";
    // The caller reports; the store logs nothing of its own.
    EXPECT_TRUE(capture.lines().empty()) << c.label << ": " << capture.lines().front().text;
  }
}

TEST(PrefsReadOnly, NeitherMakesNorWritesNorRollsBack) {
  // `make` prepares the folder and `look` uses it read-only. The snapshot is taken between the
  // two, so it already includes a journal left by the preparation.
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> look;
  };
  const std::vector<Case> cases = {
      {"no store", [](const fs::path&) {},
       [](const fs::path& file) { EXPECT_EQ(PrefStore::open_read_only(file), nullptr); }},
      {"empty file", [](const fs::path& file) { write_bytes(file, ""); },
       [](const fs::path& file) { EXPECT_TRUE(PrefStore::open_read_only(file)->list().entries.empty()); }},
      {"writes to a sound store", our_store(true, ""),
       [](const fs::path& file) {
         const auto store = PrefStore::open_read_only(file);
         // On a read-only store a write throws, both alone and in a group, and is not just logged.
         // The read that follows shows that the store stays usable and unchanged.
         EXPECT_THROW(store->set_int("Coins", 13), PrefsError);
         EXPECT_THROW(store->write_together([&] { store->set_int("Coins", 13); }), PrefsError);
         EXPECT_EQ(store->get_int("Coins", -1), 12);
       }},
      {"a write a crash left unfinished",
       [](const fs::path& file) {
         our_store(true, "")(file);
         leave_unfinished_write(file);
       },
       [](const fs::path& file) {
         try {
           // The try covers both opening and listing, so either may be the one that throws, as
           // long as the message names the journal. Reading on would need the unfinished write
           // rolled back first, which changes the file.
           PrefStore::open_read_only(file)->list();
           ADD_FAILURE() << "no PrefsError";
         } catch (const PrefsError& error) {
           EXPECT_NE(std::string(error.what()).find(file.string() + "-journal"), std::string::npos)
               << error.what();
         }
       }},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    const std::string before = snapshot(folder.path());
    c.look(file);
    EXPECT_TRUE(snapshot(folder.path()) == before) << c.label << ": the folder changed";
  }
}

// The counterpart of the read-only case above: the same leftover journal is no damage to a store
// opened for writing. The file is kept, the value from before the crash is back, and the journal
// is gone once the rollback is done.
TEST(PrefsReadOnly, AnUnfinishedWriteIsRolledBackByTheNextOpenForWriting) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  our_store(true, "")(file);
  leave_unfinished_write(file);
  auto store = PrefStore::open(file);
  EXPECT_FALSE(store->moved_aside());
  EXPECT_EQ(store->get_int("Coins", -1), 12);
  EXPECT_FALSE(fs::exists(file.string() + "-journal"));
}

}  // namespace
}  // namespace fh
