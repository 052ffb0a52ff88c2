#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/log.h"
#include "platform/prefs.h"

namespace fh {
namespace {

namespace fs = std::filesystem;

// SQLite keeps this text as the table's definition; a table whose definition reads otherwise is not ours.
constexpr char kCreateTable[] =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int','float','text')), value NOT NULL)";
// The index SQLite makes for the key.
constexpr std::string_view kKeyIndex = "sqlite_autoindex_prefs_1";

// Long enough to ride out a second copy of the game finishing its write, short enough not to hang.
constexpr int kBusyTimeoutMs = 2000;

// A failure inside SQLite or in what it handed back. `damaged` says the file itself can't be trusted
// (as opposed to a full disk or a locked file), which is what sends a store aside.
class StoreFault : public std::runtime_error {
 public:
  StoreFault(bool damaged, const std::string& what) : std::runtime_error(what), damaged_(damaged) {}
  bool damaged() const { return damaged_; }

 private:
  bool damaged_;
};

[[noreturn]] void fail(sqlite3* db, int rc) {
  // Only a connection opened read-only meets this: the journal a crash left needs writing to undo.
  if (sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) {
    throw StoreFault(false, fmt::format("a crash left a write unfinished in {}-journal, which only the game "
                                        "can roll back; launch it once, then look again",
                                        sqlite3_db_filename(db, "main")));
  }
  if (sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK)
    throw StoreFault(true, "it is a symbolic link, not a file");
  const int primary = rc & 0xff;
  throw StoreFault(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB, sqlite3_errmsg(db));
}

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK) fail(db, rc);
}

[[noreturn]] void damaged(const std::string& reason) {
  throw StoreFault(true, reason);
}

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

struct Close {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Handle = std::unique_ptr<sqlite3, Close>;

Statement prepare(sqlite3* db, std::string_view sql, unsigned flags = 0) {
  sqlite3_stmt* made = nullptr;
  check(db, sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &made, nullptr));
  return Statement(made);
}

void exec(sqlite3* db, const char* sql) {
  check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// True when a row is ready, false when the statement has run to its end.
bool step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(statement), rc);
}

// One use of a cached statement. Resetting afterwards ends its read transaction, so the file is never
// left locked between calls.
class Use {
 public:
  explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  // Bound without a copy: the text outlives the step, and the bindings are cleared with the reset.
  void bind_text(int slot, std::string_view text) {
    // An empty view may carry no pointer, which SQLite would bind as NULL rather than "".
    const char* bytes = text.data() != nullptr ? text.data() : "";
    check(sqlite3_db_handle(statement_),
          sqlite3_bind_text64(statement_, slot, bytes, text.size(), SQLITE_STATIC, SQLITE_UTF8));
  }
  void bind_value(int slot, const PrefStore::Value& value) {
    sqlite3* db = sqlite3_db_handle(statement_);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      check(db, sqlite3_bind_int(statement_, slot, *number));
    } else if (const auto* real = std::get_if<float>(&value)) {
      check(db, sqlite3_bind_double(statement_, slot, *real));
    } else {
      bind_text(slot, std::get<std::string>(value));
    }
  }
  bool step() { return fh::step(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::string column_string(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (bytes == nullptr) return {};
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::string_view type_name(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
  }
  return "null";
}

// Value's alternatives follow Kind's order.
PrefStore::Kind kind_of(const PrefStore::Value& value) {
  return static_cast<PrefStore::Kind>(value.index());
}

// A row's kind and value, or why it has none.
struct Row {
  PrefStore::Kind kind{};
  PrefStore::Value value;
  std::string problem;  // empty for a sound row
};

Row damaged_row(std::string problem) {
  Row row;
  row.problem = std::move(problem);
  return row;
}

// Reads the kind and value columns starting at `first`. A row that breaks the table's rules got there
// past SQLite's checks (another tool, a hand edit); it is reported, and only it is lost.
Row decode(sqlite3_stmt* row, int first) {
  using Kind = PrefStore::Kind;
  const std::string kind_text = column_string(row, first);
  Kind kind{};
  if (kind_text == kind_name(Kind::Int)) {
    kind = Kind::Int;
  } else if (kind_text == kind_name(Kind::Float)) {
    kind = Kind::Float;
  } else if (kind_text == kind_name(Kind::Text)) {
    kind = Kind::Text;
  } else {
    return damaged_row(fmt::format("has unknown kind \"{}\"", kind_text));
  }

  const int type = sqlite3_column_type(row, first + 1);
  switch (kind) {
    case Kind::Int:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_column_int64(row, first + 1);
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
          return {kind, static_cast<std::int32_t>(number), {}};
        }
        return damaged_row(fmt::format("holds {}, beyond a 32-bit int", number));
      }
      break;
    case Kind::Float:
      if (type == SQLITE_FLOAT) {
        const double real = sqlite3_column_double(row, first + 1);
        // Narrowing a double beyond float's range is undefined, infinities aside.
        if (std::isinf(real) || std::fabs(real) <= std::numeric_limits<float>::max()) {
          return {kind, static_cast<float>(real), {}};
        }
        return damaged_row(fmt::format("holds {}, beyond a float", real));
      }
      break;
    case Kind::Text:
      if (type == SQLITE_TEXT) return {kind, column_string(row, first + 1), {}};
      break;
  }
  return damaged_row(fmt::format("holds a value of type {} under kind {}", type_name(type), kind_text));
}

// A value of one kind read as another, where nothing is lost on the way: a whole float within an int's
// range as that int, an int a float holds exactly as that float. Text never stands for a number.
std::optional<PrefStore::Value> exactly_as(const PrefStore::Value& value, PrefStore::Kind kind) {
  using Kind = PrefStore::Kind;
  if (const auto* real = std::get_if<float>(&value); real && kind == Kind::Int) {
    // 2^31 is a float exactly; everything below it and whole fits.
    constexpr float kTwoTo31 = 2147483648.0f;
    if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -kTwoTo31 && *real < kTwoTo31)
      return PrefStore::Value(static_cast<std::int32_t>(*real));
  } else if (const auto* number = std::get_if<std::int32_t>(&value); number && kind == Kind::Float) {
    const auto as_float = static_cast<float>(*number);
    if (static_cast<std::int64_t>(as_float) == *number) return PrefStore::Value(as_float);
  }
  return std::nullopt;
}

// A stored value as a message shows it.
std::string shown(const PrefStore::Value& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<float>(&value)) return fmt::format("{}", *real);
  return fmt::format("\"{}\"", std::get<std::string>(value));
}

// The store as last committed, copied whole through a connection of its own (so a group in progress on
// ours is not in the copy) to a new file at `target`.
void copy_store(const std::string& location, const std::string& target) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(location.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const Handle from(raw);
  check(raw, rc);
  check(raw, sqlite3_busy_timeout(raw, kBusyTimeoutMs));
  rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const Handle to(raw);
  check(raw, rc);
  sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
  if (backup == nullptr) fail(to.get(), sqlite3_errcode(to.get()));
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw StoreFault(false, sqlite3_errstr(rc));
}

// What a SQLite file at our path turned out to be.
enum class Found {
  Nothing,       // no tables at all: a new file, or one with nothing in it to lose
  Ours,          // our table, our mark
  OursUnmarked,  // our table alone, made before stores were marked: a real player's profile
};

std::int64_t pragma_number(sqlite3* db, const char* sql) {
  const Statement statement = prepare(db, sql);
  if (!step(statement.get())) return 0;
  return sqlite3_column_int64(statement.get(), 0);
}

// What quick_check says of a row of ours that breaks the table's rules. decode reports such a row on its
// own, so these lines alone do not condemn the file; should SQLite ever word them otherwise, the file is
// moved aside whole, which loses nothing.
bool about_one_row(std::string_view line) {
  return line == "CHECK constraint failed in prefs" || line.starts_with("NULL value in prefs.");
}

void check_integrity(sqlite3* db) {
  const Statement check = prepare(db, "PRAGMA quick_check");
  std::string verdict;
  while (step(check.get())) {
    const std::string line = column_string(check.get(), 0);
    if (line == "ok" || about_one_row(line)) continue;
    verdict += (verdict.empty() ? "" : " ") + line;
  }
  if (verdict.empty()) return;
  // Its report runs to a line per bad page; the log gets one line, and the start says enough.
  std::replace(verdict.begin(), verdict.end(), '\n', ' ');
  constexpr std::size_t kLongest = 160;
  if (verdict.size() > kLongest) verdict = verdict.substr(0, kLongest) + "...";
  damaged("quick_check found: " + verdict);
}

// Looks, and changes nothing: the caller marks or creates only once it knows the file is ours to touch.
Found identify(sqlite3* db) {
  const std::int64_t id = pragma_number(db, "PRAGMA application_id");
  if (id != 0 && id != kPrefsApplicationId) {
    damaged(fmt::format("it is another program's database, with application id 0x{:08x}",
                        static_cast<std::uint32_t>(id)));
  }
  check_integrity(db);

  const Statement schema = prepare(db, "SELECT type, name, sql FROM sqlite_master");
  bool any = false, ours = false, others = false;
  while (step(schema.get())) {
    any = true;
    const std::string type = column_string(schema.get(), 0);
    const std::string name = column_string(schema.get(), 1);
    // Names in SQLite ignore ASCII case, so a "PREFS" would stand in the way of ours all the same.
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (folded == "prefs") {
      if (type != "table" || column_string(schema.get(), 2) != kCreateTable)
        damaged("its prefs table has the wrong shape");
      ours = true;
    } else if (!(type == "index" && name == kKeyIndex)) {
      others = true;
    }
  }
  if (!any) return Found::Nothing;
  if (id == kPrefsApplicationId) {
    // A later build of ours may keep more beside the table; the mark says the file is ours either way.
    if (!ours) damaged("its prefs table is missing");
    return Found::Ours;
  }
  if (!ours) damaged("it is another program's database, with no prefs table");
  if (others) damaged("it is another program's database, holding more than a prefs table");
  return Found::OursUnmarked;
}

// SQLite replays or drops a journal it finds beside a file it cannot read, so a file that is no database
// at all is caught here, before SQLite touches either.
bool lacks_sqlite_header(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;  // absent makes a new store; unreadable is SQLite's to report
  std::array<char, 16> head{};
  in.read(head.data(), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0) return false;  // an empty file is a valid empty database
  return std::string_view(head.data(), got) != std::string_view("SQLite format 3\0", 16);
}

// Why something at the store's path can't be the store: anything but a regular file, a symbolic link
// included, wherever it points (the store lives in its data folder and nowhere else, so a link is never
// followed, not even to make a store at a link's missing target). nullopt for a regular file or nothing.
std::optional<std::string> not_a_file(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  switch (status.type()) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
      return std::nullopt;
    case fs::file_type::directory:
      return "it is a folder, not a file";
    case fs::file_type::symlink: {
      const fs::path target = fs::read_symlink(file, error);
      return error ? std::string("it is a symbolic link, not a file")
                   : fmt::format("it is a symbolic link to {}, not a file", target.string());
    }
    case fs::file_type::none:
      // Looking failed: SQLite will say why when it tries.
      return std::nullopt;
    default:
      return "it is not a regular file";
  }
}

// These would be replayed or deleted beside the fresh store, so they travel with the damaged one.
constexpr std::array<std::string_view, 2> kCompanions{"-journal", "-wal"};

bool name_taken(const std::string& name) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(name, error))) return true;
  for (std::string_view companion : kCompanions) {
    if (fs::exists(fs::symlink_status(name + std::string(companion), error))) return true;
  }
  return false;
}

std::string damaged_name(const fs::path& file) {
  const std::string base =
      fmt::format("{}.damaged-{:%Y%m%dT%H%M%SZ}", file.string(), fmt::gmtime(std::time(nullptr)));
  std::string name = base;
  for (int counter = 2; name_taken(name); ++counter) name = fmt::format("{}-{}", base, counter);
  return name;
}

// Renames, never deletes: whatever the player had stays on disk for someone to rescue. A folder in the
// store's place is renamed the same way, contents and all.
fs::path move_aside(const fs::path& file, const std::string& reason) {
  const std::string target = damaged_name(file);
  const auto cannot_move = [&](const std::error_code& error) {
    return PrefsError(fmt::format("preference store {} could not be read ({}) nor moved aside to {}: {}",
                                  file.string(), reason, target, error.message()));
  };
  std::error_code error;
  fs::rename(file, target, error);
  if (error) throw cannot_move(error);
  for (std::string_view companion : kCompanions) {
    fs::rename(file.string() + std::string(companion), target + std::string(companion), error);
    if (error && error != std::errc::no_such_file_or_directory) throw cannot_move(error);
  }
  return target;
}

// A journal SQLite would open beside the store, when it is no file SQLite can use or trust: a folder, a
// link (whose pages would be rolled into the store), a FIFO. Gives the companion's path and why.
std::optional<std::pair<fs::path, std::string>> foreign_companion(const fs::path& file) {
  for (std::string_view companion : kCompanions) {
    const fs::path path = file.string() + std::string(companion);
    if (auto why = not_a_file(path)) return std::pair(path, std::move(*why));
  }
  return std::nullopt;
}

// Only the companion goes: the store beside it is checked as ever once SQLite can open it.
void move_companion_aside(const fs::path& file, const fs::path& companion, const std::string& why) {
  const std::string target = damaged_name(file) + companion.string().substr(file.string().size());
  std::error_code error;
  fs::rename(companion, target, error);
  if (error) {
    throw PrefsError(
        fmt::format("preference store {} cannot be opened: {} beside it ({}) could not be "
                    "moved aside to {}: {}",
                    file.string(), companion.string(), why, target, error.message()));
  }
  log::warning(fmt::format("preference store {}: {} beside it could not be used ({}); moved it to {}",
                           file.string(), companion.string(), why, target));
}

// The path SQLite is given: the folder's own links resolved, so that SQLite can refuse a link at the
// store's name itself even if one appears after the look.
std::string sqlite_location(const fs::path& file) {
  std::error_code error;
  const fs::path folder = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), error);
  return error ? file.string() : (folder / file.filename()).string();
}

std::string could_not_create(const fs::path& file, std::string_view why) {
  return fmt::format("could not create preference store {}: {}", file.string(), why);
}

std::string could_not_read(const fs::path& file, std::string_view why) {
  return fmt::format("preference store {} could not be read: {}; left it as it is", file.string(), why);
}

}  // namespace

struct PrefStore::Db {
  // Declared first so the statements are finalised before the handle closes.
  Handle handle;
  Statement read_one;
  Statement write_one;
  Statement read_all;
  bool read_only = false;

  // `location` is a file path or ":memory:". Read-only, the file is only looked at; otherwise a new file
  // gets our table and a store from before the mark gets the mark, in one transaction.
  static std::unique_ptr<Db> connect(const std::string& location, bool read_only) {
    auto db = std::make_unique<Db>();
    db->read_only = read_only;
    sqlite3* raw = nullptr;
    const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      (location == ":memory:" ? 0 : SQLITE_OPEN_NOFOLLOW);
    const int rc = sqlite3_open_v2(location.c_str(), &raw, flags, nullptr);
    db->handle.reset(raw);
    check(raw, rc);
    check(raw, sqlite3_busy_timeout(raw, kBusyTimeoutMs));
    if (read_only) {
      // A file with no table yet is an empty store: reads find nothing, with no statements to run.
      if (identify(raw) == Found::Nothing) return db;
    } else {
      db->take(location);
    }
    db->read_one = prepare(raw, "SELECT kind, value FROM prefs WHERE key = ?1", SQLITE_PREPARE_PERSISTENT);
    db->write_one = prepare(raw,
                            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
                            " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                            SQLITE_PREPARE_PERSISTENT);
    db->read_all = prepare(raw, "SELECT key, kind, value FROM prefs ORDER BY key COLLATE BINARY",
                           SQLITE_PREPARE_PERSISTENT);
    return db;
  }

  // Looks at the file and, once it is known to be ours, makes it ready for writing.
  void take(const std::string& location) {
    sqlite3* raw = handle.get();
    // A rollback journal synced in full: a crash mid-write leaves the previous value, never half of one.
    exec(raw, "PRAGMA synchronous=FULL");
    // The write lock up front keeps a second copy of the game from making the table between our look and
    // our write. A file we may only read (its permissions) is still looked at, and then used as it is.
    const bool writable = sqlite3_db_readonly(raw, "main") == 0;
    exec(raw, writable ? "BEGIN IMMEDIATE" : "BEGIN");
    const Found found = identify(raw);
    const std::string mark = fmt::format("PRAGMA application_id = {}", kPrefsApplicationId);
    if (found == Found::Nothing) {
      exec(raw, kCreateTable);
      exec(raw, mark.c_str());
    } else if (found == Found::OursUnmarked) {
      try {
        exec(raw, mark.c_str());
        exec(raw, "COMMIT");
        log::info(fmt::format("preference store {} predates the mark on our stores; marked it", location));
      } catch (const StoreFault& fault) {
        if (fault.damaged()) throw;
        // It is ours all the same; the next launch that may write marks it.
        rollback();
        log::warning(
            fmt::format("preference store {} predates the mark on our stores and could not be "
                        "marked: {}",
                        location, fault.what()));
      }
    }
    if (!sqlite3_get_autocommit(raw)) exec(raw, "COMMIT");
    // Changed only now: on a file that turned out not to be ours, even this would have been a write.
    exec(raw, "PRAGMA journal_mode=DELETE");
  }

  static std::unique_ptr<Db> create(const fs::path& file) {
    try {
      return connect(file == ":memory:" ? file.string() : sqlite_location(file), false);
    } catch (const StoreFault& fault) {
      throw PrefsError(could_not_create(file, fault.what()));
    }
  }

  static std::pair<fs::path, std::unique_ptr<Db>> replace(const fs::path& file, const std::string& reason) {
    fs::path moved = move_aside(file, reason);
    auto db = create(file);
    log::warning(
        fmt::format("preference store {} could not be read ({}); moved it to {} and started a fresh one",
                    file.string(), reason, moved.string()));
    return {std::move(moved), std::move(db)};
  }

  // Nothing when the key is absent.
  std::optional<Row> read(std::string_view key) {
    if (!read_one) return std::nullopt;
    Use use(read_one.get());
    use.bind_text(1, key);
    if (!use.step()) return std::nullopt;
    return decode(use.get(), 0);
  }

  void write(std::string_view key, const Value& value) {
    if (read_only) throw StoreFault(false, "it is open for reading only");
    // SQLite would store it as NULL, which the table refuses with a message naming neither.
    if (const auto* real = std::get_if<float>(&value); real && std::isnan(*real))
      throw StoreFault(false, "NaN is no value a preference can hold");
    Use use(write_one.get());
    use.bind_text(1, key);
    use.bind_text(2, kind_name(kind_of(value)));
    use.bind_value(3, value);
    use.step();
  }

  Listing all() {
    Listing found;
    if (!read_all) return found;
    Use use(read_all.get());
    while (use.step()) {
      std::string key = column_string(use.get(), 0);
      const int key_type = sqlite3_column_type(use.get(), 0);
      // Reads look keys up as text, so a key of another type can be listed but never read or replaced.
      Row row = key_type == SQLITE_TEXT
                    ? decode(use.get(), 1)
                    : damaged_row(fmt::format("is stored as {}, not text", type_name(key_type)));
      if (row.problem.empty()) {
        found.entries.push_back({std::move(key), row.kind, std::move(row.value)});
      } else {
        found.damaged_rows.push_back({std::move(key), std::move(row.problem)});
      }
    }
    return found;
  }

  void begin() {
    if (read_only) throw StoreFault(false, "it is open for reading only");
    exec(handle.get(), "BEGIN IMMEDIATE");
  }
  void commit() { exec(handle.get(), "COMMIT"); }
  // Whatever went wrong first is what gets reported, so a failure to roll back is not: SQLite rolls a
  // transaction back itself when a disk error leaves it unable to go on, and a damaged file is about to
  // be let go of anyway.
  void rollback() {
    if (!sqlite3_get_autocommit(handle.get()))
      sqlite3_exec(handle.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
};

// While write_together runs: the first failure, which decides the group's fate, and how many writes it
// held.
struct PrefStore::Group {
  std::optional<StoreFault> fault;
  std::string failed;  // what failed, for the log: `write "coins"`
  int writes = 0;

  void fail(const StoreFault& what_went_wrong, std::string call) {
    if (fault) return;
    fault = what_went_wrong;
    failed = std::move(call);
  }
};

namespace {

std::string call_name(std::string_view action, std::optional<std::string_view> key) {
  return key ? fmt::format("{} \"{}\"", action, *key) : std::string(action);
}

}  // namespace

PrefStore::PrefStore(fs::path file, std::unique_ptr<Db> db, bool read_only)
    : file_(std::move(file)), db_(std::move(db)), read_only_(read_only) {}

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) throw PrefsError(could_not_create(file, error.message()));

  std::optional<fs::path> moved;
  std::unique_ptr<Db> db;
  try {
    if (const auto why = not_a_file(file)) damaged(*why);
    while (const auto companion = foreign_companion(file))
      move_companion_aside(file, companion->first, companion->second);
    if (lacks_sqlite_header(file)) damaged("file is not a database");
    db = Db::connect(sqlite_location(file), false);
  } catch (const StoreFault& fault) {
    if (!fault.damaged()) throw PrefsError(could_not_create(file, fault.what()));
    std::tie(moved, db) = Db::replace(file, fault.what());
  }
  auto store = std::unique_ptr<PrefStore>(new PrefStore(file, std::move(db), false));
  store->moved_aside_ = std::move(moved);
  return store;
}

std::unique_ptr<PrefStore> PrefStore::open_read_only(const fs::path& file) {
  std::error_code error;
  // A link counts as something there, even one to nothing: it is reported, never followed.
  if (!fs::exists(fs::symlink_status(file, error))) {
    if (!error || error == std::errc::no_such_file_or_directory) return nullptr;
    throw PrefsError(could_not_read(file, error.message()));
  }
  try {
    if (const auto why = not_a_file(file)) damaged(*why);
    if (const auto companion = foreign_companion(file)) {
      damaged(fmt::format("{} beside it is no journal ({}); the game moves it aside when it next starts",
                          companion->first.string(), companion->second));
    }
    if (lacks_sqlite_header(file)) damaged("file is not a database");
    return std::unique_ptr<PrefStore>(new PrefStore(file, Db::connect(sqlite_location(file), true), true));
  } catch (const StoreFault& fault) {
    throw PrefsError(could_not_read(file, fault.what()));
  }
}

std::unique_ptr<PrefStore> PrefStore::open_in_memory() {
  return std::unique_ptr<PrefStore>(new PrefStore({}, Db::create(":memory:"), false));
}

std::string PrefStore::where() const {
  return file_.empty() ? std::string("in memory") : file_.string();
}

template <typename Op>
auto PrefStore::guarded(std::string_view action, std::optional<std::string_view> key, Op op) {
  using Result = decltype(op(*db_));
  if (read_only_) {
    try {
      return op(*db_);
    } catch (const StoreFault& fault) {
      throw PrefsError(fmt::format("preference store {} could not {}: {}; left it as it is", file_.string(),
                                   call_name(action, key), fault.what()));
    }
  }
  if (group_) {
    // The file is on its way aside; write_together runs the group again on the fresh one.
    if (group_->fault && group_->fault->damaged()) return Result();
    try {
      return op(*db_);
    } catch (const StoreFault& fault) {
      if (fault.damaged()) {
        group_->fail(fault, call_name(action, key));
        return Result();
      }
      log::error(
          fmt::format("preference store {} could not {}: {}", where(), call_name(action, key), fault.what()));
      return Result();
    }
  }
  for (bool on_fresh_store = false;; on_fresh_store = true) {
    try {
      return op(*db_);
    } catch (const StoreFault& fault) {
      // A fresh store failing as well has a cause that moving files won't cure.
      if (!fault.damaged() || on_fresh_store) {
        log::error(fmt::format("preference store {} could not {}: {}", where(), call_name(action, key),
                               fault.what()));
        return Result();
      }
      start_over(fault.what());
    }
  }
}

void PrefStore::start_over(const std::string& reason) {
  // Let go of the damaged file first; the stand-in also keeps this store usable should no fresh file be
  // possible and PrefsError leave here.
  db_ = Db::create(":memory:");
  // The rows it could not read went aside with the file.
  unread_.clear();
  if (file_.empty()) {
    log::warning(
        fmt::format("in-memory preference store could not be read ({}); started a fresh one", reason));
    return;
  }
  auto [moved, db] = Db::replace(file_, reason);
  moved_aside_ = std::move(moved);
  db_ = std::move(db);
}

std::optional<PrefStore::Value> PrefStore::read(std::string_view key, Kind kind) {
  auto row = guarded("read", key, [&](Db& db) { return db.read(key); });
  if (!row) return std::nullopt;
  if (!row->problem.empty()) {
    log::warning(
        fmt::format("preference store {} has a damaged row: key \"{}\" {}; read as {}, it gave the "
                    "fallback",
                    where(), key, row->problem, kind_name(kind)));
    unread_.emplace(key);
    return std::nullopt;
  }
  if (row->kind != kind) {
    if (auto converted = exactly_as(row->value, kind)) return converted;
    log::warning(
        fmt::format("preference store {} holds key \"{}\" as {} {}, which gives no {}; it gave the "
                    "fallback",
                    where(), key, kind_name(row->kind), shown(row->value), kind_name(kind)));
    unread_.emplace(key);
    return std::nullopt;
  }
  return std::move(row->value);
}

void PrefStore::keep_unread(std::string_view key) {
  const auto found = unread_.find(key);
  if (found == unread_.end()) return;
  if (!file_.empty() && !kept_copy_) {
    const std::string target = damaged_name(file_);
    try {
      copy_store(file_.string(), target);
    } catch (const StoreFault& fault) {
      std::error_code ignored;
      fs::remove(target, ignored);
      throw StoreFault(false, fmt::format("the row it could not read is kept until a copy of the store can "
                                          "be made at {}: {}",
                                          target, fault.what()));
    }
    kept_copy_ = target;
    log::warning(
        fmt::format("preference store {}: copied it to {} before writing over key \"{}\", which "
                    "it could not read",
                    where(), target, key));
  }
  unread_.erase(found);
}

void PrefStore::write(std::string_view key, const Value& value) {
  if (group_ && !read_only_) {
    ++group_->writes;
    // After the first failure the group is lost; the rest need not reach the disk to be rolled back.
    if (group_->fault) return;
    try {
      keep_unread(key);
      db_->write(key, value);
    } catch (const StoreFault& fault) {
      group_->fail(fault, call_name("write", key));
    }
    return;
  }
  guarded("write", key, [&](Db& db) {
    if (!read_only_) keep_unread(key);
    db.write(key, value);
  });
}

void PrefStore::write_together(const std::function<void()>& writes) {
  if (group_) {
    writes();
    return;
  }
  if (read_only_) {
    throw PrefsError(fmt::format("preference store {} could not write a group: it is open for reading only",
                                 file_.string()));
  }
  for (bool on_fresh_store = false;; on_fresh_store = true) {
    Group group;
    group_ = &group;
    struct Leave {
      Group*& group;
      ~Leave() { group = nullptr; }
    } leave{group_};
    try {
      db_->begin();
    } catch (const StoreFault& fault) {
      group.fail(fault, "start a group of writes");
    }
    // Run even when the group could not start, so the log can say how many writes it lost.
    try {
      writes();
    } catch (...) {
      db_->rollback();
      throw;
    }
    if (!group.fault) {
      try {
        db_->commit();
        return;
      } catch (const StoreFault& fault) {
        group.fail(fault, fmt::format("save a group of {} writes", group.writes));
      }
    }
    db_->rollback();
    group_ = nullptr;
    // A fresh store failing as well has a cause that moving files won't cure.
    if (group.fault->damaged() && !on_fresh_store) {
      start_over(group.fault->what());
      continue;
    }
    log::error(fmt::format("preference store {} could not {}: {}; rolled back the whole group of {} writes",
                           where(), group.failed, group.fault->what(), group.writes));
    return;
  }
}

std::int32_t PrefStore::get_int(std::string_view key, std::int32_t fallback) {
  const auto value = read(key, Kind::Int);
  return value ? std::get<std::int32_t>(*value) : fallback;
}

float PrefStore::get_float(std::string_view key, float fallback) {
  const auto value = read(key, Kind::Float);
  return value ? std::get<float>(*value) : fallback;
}

std::string PrefStore::get_text(std::string_view key, std::string_view fallback) {
  auto value = read(key, Kind::Text);
  return value ? std::get<std::string>(std::move(*value)) : std::string(fallback);
}

void PrefStore::set_int(std::string_view key, std::int32_t value) {
  write(key, Value(value));
}
void PrefStore::set_float(std::string_view key, float value) {
  write(key, Value(value));
}
void PrefStore::set_text(std::string_view key, std::string_view value) {
  write(key, Value(std::string(value)));
}

PrefStore::Listing PrefStore::list() {
  return guarded("list entries", std::nullopt, [](Db& db) { return db.all(); });
}

std::vector<PrefStore::Entry> PrefStore::entries() {
  Listing listing = list();
  for (const DamagedRow& row : listing.damaged_rows) {
    log::warning(
        fmt::format("preference store {} has a damaged row: key \"{}\" {}; left it out of the listing",
                    where(), row.key, row.problem));
  }
  return std::move(listing.entries);
}

std::string_view kind_name(PrefStore::Kind kind) {
  switch (kind) {
    case PrefStore::Kind::Int:
      return "int";
    case PrefStore::Kind::Float:
      return "float";
    case PrefStore::Kind::Text:
      return "text";
  }
  return "text";
}

}  // namespace fh
