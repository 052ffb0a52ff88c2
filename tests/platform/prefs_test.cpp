#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Kind = PrefStore::Kind;
using Value = PrefStore::Value;

// A folder of its own for each test, gone again afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "fieldhop-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder at " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Enough bytes to cover a database header and a page, none of them SQLite's.
std::string garbage(char seed) {
  std::string bytes(8192, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

void make_database(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

const std::string kTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int','float','text')), value NOT NULL);";

// Floats are shown by their bits too, so -0.0 and 0.0 (or a rounded value) never pass for each other.
std::string show(const Value& value) {
  std::ostringstream out;
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    out << "int " << *number;
  } else if (const auto* real = std::get_if<float>(&value)) {
    out << "float " << std::setprecision(9) << *real << " [0x" << std::hex
        << std::bit_cast<std::uint32_t>(*real) << "]";
  } else {
    out << "text \"" << std::get<std::string>(value) << "\" (" << std::get<std::string>(value).size()
        << " bytes)";
  }
  return out.str();
}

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
  if (const auto* number = std::get_if<std::int32_t>(&fallback)) return store.get_int(key, *number);
  if (const auto* real = std::get_if<float>(&fallback)) return store.get_float(key, *real);
  return store.get_text(key, std::get<std::string>(fallback));
}

std::string show(const std::vector<PrefStore::Entry>& entries) {
  std::string shown;
  for (const auto& entry : entries) {
    shown += "[" + entry.key + "] " + std::string(kind_name(entry.kind)) + " = " + show(entry.value) + "\n";
  }
  return shown;
}

struct ReadCase {
  const char* label;
  std::string key;
  std::optional<Value> stored;
  Value fallback;
  Value expected;
};

std::vector<ReadCase> read_cases() {
  constexpr float kMinFloat = std::numeric_limits<float>::lowest();
  constexpr float kMaxFloat = std::numeric_limits<float>::max();
  constexpr float kSubnormal = std::numeric_limits<float>::denorm_min();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  return {
      {"absent int", "Never Set", std::nullopt, Value(7), Value(7)},
      {"absent float", "Never Set", std::nullopt, Value(0.5f), Value(0.5f)},
      {"absent text", "Never Set", std::nullopt, Value("none"s), Value("none"s)},
      {"int read as float", "Lives", Value(3), Value(0.5f), Value(0.5f)},
      {"int read as text", "Lives", Value(3), Value("none"s), Value("none"s)},
      {"float read as int", "Volume", Value(0.75f), Value(4), Value(4)},
      {"whole float read as int", "Gravity", Value(2.0f), Value(4), Value(4)},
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

void write_all(PrefStore& store, const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    if (c.stored) put(store, c.key, *c.stored);
  }
}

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
    auto store = PrefStore::open(file);
    EXPECT_EQ(store->file(), file);
    write_all(*store, cases);
    expect_reads(*store, cases, "as written");
  }
  auto reopened = PrefStore::open(file);
  EXPECT_FALSE(reopened->moved_aside());
  expect_reads(*reopened, cases, "after reopening");
}

TEST(PrefsValues, InMemoryStoreHasNoFileAndKeepsValues) {
  const auto cases = read_cases();
  auto store = PrefStore::open_in_memory();
  EXPECT_TRUE(store->file().empty());
  write_all(*store, cases);
  expect_reads(*store, cases, "in memory");
}

TEST(PrefsWrites, OverwriteReplacesValueAndKind) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  {
    auto store = PrefStore::open(file);
    store->set_text("Big One Purchased", "untouched");
    store->set_int("Big One Purchased: ", 1);
    store->set_int("Big One Purchased: ", 2);
    EXPECT_EQ(store->get_int("Big One Purchased: ", -1), 2);
    store->set_float("Big One Purchased: ", 2.5f);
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

TEST(PrefsWrites, NanIsRefusedWithAnErrorAndKeepsTheOldValue) {
  auto store = PrefStore::open_in_memory();
  store->set_float("Volume", 0.25f);
  log::Capture capture;
  store->set_float("Volume", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(store->get_float("Volume", -1.0f), 0.25f);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Error);
  EXPECT_TRUE(capture.contains("\"Volume\"")) << capture.lines()[0].text;
}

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

TEST(PrefsOpen, CreatesMissingFolders) {
  TempFolder folder;
  const fs::path file = folder / "saves/player one/prefs.sqlite3";
  auto store = PrefStore::open(file);
  store->set_int("Lives", 3);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_FALSE(store->moved_aside());
}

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
  EXPECT_EQ(PrefStore::open(file)->get_int("Lives", 0), 3);
}

TEST(PrefsOpen, UnwritableLocationThrowsWithThePath) {
  struct Case {
    const char* label;
    std::string file;  // relative to the test's folder
  };
  const std::vector<Case> cases = {
      // A regular file where a folder should be stops even root.
      {"folder under a regular file", "blocker/sub/prefs.sqlite3"},
      {"store path is a folder", "taken/prefs.sqlite3"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    write_bytes(folder / "blocker", "not a folder");
    fs::create_directories(folder / "taken/prefs.sqlite3");
    const fs::path file = folder / c.file;
    try {
      PrefStore::open(file);
      ADD_FAILURE() << c.label << ": no PrefsError";
    } catch (const PrefsError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos)
          << c.label << ": " << error.what();
    }
    // Nothing was moved aside in its place.
    EXPECT_TRUE(fs::is_directory(folder / "taken/prefs.sqlite3")) << c.label;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "taken"), fs::directory_iterator()), 1)
        << c.label;
  }
}

struct DamageCase {
  const char* label;
  std::function<void(const fs::path&)> make;
};

std::vector<DamageCase> damage_cases() {
  return {
      {"garbage bytes", [](const fs::path& file) { write_bytes(file, garbage('g')); }},
      {"a few stray bytes", [](const fs::path& file) { write_bytes(file, "oops"); }},
      {"prefs table of another shape",
       [](const fs::path& file) {
         make_database(file,
                       "CREATE TABLE prefs(name TEXT, score INTEGER); INSERT INTO prefs VALUES('Lives', 3);");
       }},
      {"prefs table with a column missing",
       [](const fs::path& file) {
         make_database(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);");
       }},
      {"unknown kind",
       [](const fs::path& file) {
         make_database(
             file,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL);"
             "INSERT INTO prefs VALUES('Lives', 'bool', 1);");
       }},
      {"text stored under int",
       [](const fs::path& file) {
         make_database(file, kTable + "INSERT INTO prefs VALUES('Lives', 'int', 'three');");
       }},
      {"integer stored under float",
       [](const fs::path& file) {
         make_database(file, kTable + "INSERT INTO prefs VALUES('Volume', 'float', 1);");
       }},
      {"int beyond 32 bits",
       [](const fs::path& file) {
         make_database(file, kTable + "INSERT INTO prefs VALUES('Coins', 'int', 4294967296);");
       }},
      {"torn page",
       [](const fs::path& file) {
         make_database(file,
                       kTable +
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                           " INSERT INTO prefs SELECT 'Key ' || i, 'text', printf('%.200c', 'x') FROM n;");
         std::string bytes = read_bytes(file);
         ASSERT_GT(bytes.size(), 3u * 4096u);
         bytes.replace(4096, 4096, 4096, '\xff');
         write_bytes(file, bytes);
       }},
  };
}

const std::regex kMovedName(R"(prefs\.sqlite3\.damaged-\d{8}T\d{6}Z(-\d+)?)");

// The damaged bytes sit untouched at the new name, the log says where, and the fresh store works and lasts.
void expect_moved_aside(const fs::path& file, const std::optional<fs::path>& moved, const std::string& bytes,
                        const log::Capture& capture, const char* label) {
  ASSERT_TRUE(moved) << label;
  EXPECT_EQ(moved->parent_path(), file.parent_path()) << label;
  EXPECT_TRUE(std::regex_match(moved->filename().string(), kMovedName)) << label << ": " << *moved;
  EXPECT_TRUE(read_bytes(*moved) == bytes) << label << ": moved file differs from the damaged one";
  EXPECT_TRUE(capture.contains("preference store " + file.string() + " could not be read (")) << label;
  EXPECT_TRUE(capture.contains("); moved it to " + moved->string() + " and started a fresh one")) << label;
  for (const auto& line : capture.lines())
    EXPECT_EQ(line.level, log::Level::Warning) << label << ": " << line.text;
}

TEST(PrefsDamaged, StoreThatCannotBeReadIsMovedAsideAndReplaced) {
  for (const auto& c : damage_cases()) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    c.make(file);
    const std::string bytes = read_bytes(file);
    {
      log::Capture capture;
      auto store = PrefStore::open(file);
      expect_moved_aside(file, store->moved_aside(), bytes, capture, c.label);
      EXPECT_EQ(capture.lines().size(), 1u) << c.label;
      EXPECT_EQ(store->get_int("Lives", -1), -1) << c.label;
      EXPECT_TRUE(store->entries().empty()) << c.label;
      store->set_int("Lives", 5);
    }
    auto reopened = PrefStore::open(file);
    EXPECT_FALSE(reopened->moved_aside()) << c.label;
    EXPECT_EQ(reopened->get_int("Lives", -1), 5) << c.label;
  }
}

TEST(PrefsDamaged, JournalMovesAlongWithTheStore) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  const fs::path journal = folder / "prefs.sqlite3-journal";
  write_bytes(file, garbage('s'));
  write_bytes(journal, garbage('j'));
  const auto store = PrefStore::open(file);
  ASSERT_TRUE(store->moved_aside());
  EXPECT_TRUE(read_bytes(store->moved_aside()->string() + "-journal") == garbage('j'));
  EXPECT_FALSE(fs::exists(journal));
}

TEST(PrefsDamaged, EachDamagedStoreKeepsItsOwnCopy) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  write_bytes(file, garbage('1'));
  const auto first = PrefStore::open(file)->moved_aside();
  write_bytes(file, garbage('2'));
  const auto second = PrefStore::open(file)->moved_aside();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(std::regex_match(second->filename().string(), kMovedName)) << *second;
  EXPECT_TRUE(read_bytes(*first) == garbage('1'));
  EXPECT_TRUE(read_bytes(*second) == garbage('2'));
}

TEST(PrefsDamaged, DamageFoundMidRunIsMovedAsideAndTheCallCarriesOn) {
  struct Case {
    const char* label;
    std::function<void(PrefStore&)> call;
    std::int32_t lives_after;  // what the fresh store holds once the call is done
  };
  const std::vector<Case> cases = {
      {"read", [](PrefStore& store) { EXPECT_EQ(store.get_int("Lives", -1), -1); }, -1},
      {"write", [](PrefStore& store) { store.set_int("Lives", 9); }, 9},
      {"listing", [](PrefStore& store) { EXPECT_TRUE(store.entries().empty()); }, -1},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path file = folder / "prefs.sqlite3";
    auto store = PrefStore::open(file);
    store->set_int("Lives", 3);
    write_bytes(file, garbage('m'));
    log::Capture capture;
    c.call(*store);
    expect_moved_aside(file, store->moved_aside(), garbage('m'), capture, c.label);
    EXPECT_EQ(store->get_int("Lives", -1), c.lives_after) << c.label;
    store.reset();
    EXPECT_EQ(PrefStore::open(file)->get_int("Lives", -1), c.lives_after) << c.label;
  }
}

}  // namespace
}  // namespace fh
