#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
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

constexpr char kCreateTable[] =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int','float','text')), value NOT NULL)";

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

// Reads the kind and value columns starting at `first`. A row that breaks the table's rules can only come
// from a damaged file, so it is reported as one.
std::pair<PrefStore::Kind, PrefStore::Value> decode(sqlite3_stmt* row, int first, std::string_view key) {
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
    damaged(fmt::format("key \"{}\" has unknown kind \"{}\"", key, kind_text));
  }

  const int type = sqlite3_column_type(row, first + 1);
  switch (kind) {
    case Kind::Int:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_column_int64(row, first + 1);
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
          return {kind, static_cast<std::int32_t>(number)};
        }
        damaged(fmt::format("key \"{}\" holds {}, beyond a 32-bit int", key, number));
      }
      break;
    case Kind::Float:
      if (type == SQLITE_FLOAT) {
        const double real = sqlite3_column_double(row, first + 1);
        // Narrowing a double beyond float's range is undefined, infinities aside.
        if (std::isinf(real) || std::fabs(real) <= std::numeric_limits<float>::max()) {
          return {kind, static_cast<float>(real)};
        }
        damaged(fmt::format("key \"{}\" holds {}, beyond a float", key, real));
      }
      break;
    case Kind::Text:
      if (type == SQLITE_TEXT) return {kind, column_string(row, first + 1)};
      break;
  }
  damaged(fmt::format("key \"{}\" holds a value of type {} under kind {}", key, type_name(type), kind_text));
}

// Every column of the table as kCreateTable makes it; anything else under the name is not ours to read.
struct Column {
  std::string_view name;
  std::string_view type;
  int not_null;
  int primary_key;
};
constexpr std::array<Column, 3> kColumns{{
    {"key", "TEXT", 1, 1},
    {"kind", "TEXT", 1, 0},
    {"value", "", 1, 0},
}};

void ensure_table(sqlite3* db) {
  const Statement lookup = prepare(db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE");
  if (!step(lookup.get())) {
    exec(db, kCreateTable);
    return;
  }
  const std::string_view wrong_shape = "its prefs table has the wrong shape";
  if (column_string(lookup.get(), 0) != "table") damaged(std::string(wrong_shape));

  const Statement columns =
      prepare(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid");
  std::size_t seen = 0;
  while (step(columns.get())) {
    if (seen == kColumns.size()) damaged(std::string(wrong_shape));
    const Column& expected = kColumns[seen++];
    if (column_string(columns.get(), 0) != expected.name ||
        column_string(columns.get(), 1) != expected.type ||
        sqlite3_column_int(columns.get(), 2) != expected.not_null ||
        sqlite3_column_int(columns.get(), 3) != expected.primary_key) {
      damaged(std::string(wrong_shape));
    }
  }
  if (seen != kColumns.size()) damaged(std::string(wrong_shape));
}

void check_integrity(sqlite3* db) {
  const Statement check = prepare(db, "PRAGMA quick_check");
  step(check.get());
  std::string verdict = column_string(check.get(), 0);
  if (verdict == "ok") return;
  // Its report runs to a line per bad page; the log gets one line, and the start says enough.
  std::replace(verdict.begin(), verdict.end(), '\n', ' ');
  constexpr std::size_t kLongest = 160;
  if (verdict.size() > kLongest) verdict = verdict.substr(0, kLongest) + "...";
  damaged("quick_check found: " + verdict);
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

// These would be replayed or deleted beside the fresh store, so they travel with the damaged one.
constexpr std::array<std::string_view, 2> kCompanions{"-journal", "-wal"};

bool name_taken(const std::string& name) {
  std::error_code error;
  if (fs::exists(name, error)) return true;
  for (std::string_view companion : kCompanions) {
    if (fs::exists(name + std::string(companion), error)) return true;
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

// Renames, never deletes: whatever the player had stays on disk for someone to rescue.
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

std::string could_not_create(const fs::path& file, std::string_view why) {
  return fmt::format("could not create preference store {}: {}", file.string(), why);
}

}  // namespace

struct PrefStore::Db {
  // Declared first so the statements are finalised before the handle closes.
  Handle handle;
  Statement read_one;
  Statement write_one;
  Statement read_all;

  static std::unique_ptr<Db> connect(const std::string& location) {
    auto db = std::make_unique<Db>();
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(location.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db->handle.reset(raw);
    check(raw, rc);
    check(raw, sqlite3_busy_timeout(raw, kBusyTimeoutMs));
    // A rollback journal synced in full: a crash mid-write leaves the previous value, never half of one.
    exec(raw, "PRAGMA journal_mode=DELETE");
    exec(raw, "PRAGMA synchronous=FULL");
    check_integrity(raw);
    ensure_table(raw);
    db->read_one = prepare(raw, "SELECT kind, value FROM prefs WHERE key = ?1", SQLITE_PREPARE_PERSISTENT);
    db->write_one = prepare(raw,
                            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
                            " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                            SQLITE_PREPARE_PERSISTENT);
    db->read_all = prepare(raw, "SELECT key, kind, value FROM prefs ORDER BY key COLLATE BINARY",
                           SQLITE_PREPARE_PERSISTENT);
    // Reading every row once now finds a damaged one while setting the store aside costs nothing.
    db->all();
    return db;
  }

  static std::unique_ptr<Db> create(const fs::path& file) {
    try {
      return connect(file.string());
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

  std::optional<Value> read(std::string_view key, Kind kind) {
    Use use(read_one.get());
    use.bind_text(1, key);
    if (!use.step()) return std::nullopt;
    auto row = decode(use.get(), 0, key);
    if (row.first != kind) return std::nullopt;
    return std::move(row.second);
  }

  void write(std::string_view key, const Value& value) {
    Use use(write_one.get());
    use.bind_text(1, key);
    use.bind_text(2, kind_name(kind_of(value)));
    use.bind_value(3, value);
    use.step();
  }

  std::vector<Entry> all() {
    Use use(read_all.get());
    std::vector<Entry> found;
    while (use.step()) {
      std::string key = column_string(use.get(), 0);
      const int key_type = sqlite3_column_type(use.get(), 0);
      if (key_type != SQLITE_TEXT)
        damaged(fmt::format("key \"{}\" is stored as {}", key, type_name(key_type)));
      auto [kind, value] = decode(use.get(), 1, key);
      found.push_back({std::move(key), kind, std::move(value)});
    }
    return found;
  }
};

PrefStore::PrefStore(fs::path file, std::unique_ptr<Db> db) : file_(std::move(file)), db_(std::move(db)) {}

PrefStore::~PrefStore() = default;

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) throw PrefsError(could_not_create(file, error.message()));

  std::optional<fs::path> moved;
  std::unique_ptr<Db> db;
  try {
    if (lacks_sqlite_header(file)) damaged("file is not a database");
    db = Db::connect(file.string());
  } catch (const StoreFault& fault) {
    if (!fault.damaged()) throw PrefsError(could_not_create(file, fault.what()));
    std::tie(moved, db) = Db::replace(file, fault.what());
  }
  auto store = std::unique_ptr<PrefStore>(new PrefStore(file, std::move(db)));
  store->moved_aside_ = std::move(moved);
  return store;
}

std::unique_ptr<PrefStore> PrefStore::open_in_memory() {
  return std::unique_ptr<PrefStore>(new PrefStore({}, Db::create(":memory:")));
}

template <typename Op>
auto PrefStore::guarded(std::string_view action, std::optional<std::string_view> key, Op op) {
  using Result = decltype(op(*db_));
  for (bool on_fresh_store = false;; on_fresh_store = true) {
    try {
      return op(*db_);
    } catch (const StoreFault& fault) {
      // A fresh store failing as well has a cause that moving files won't cure.
      if (!fault.damaged() || on_fresh_store) {
        const std::string where = file_.empty() ? std::string("in memory") : file_.string();
        const std::string what = key ? fmt::format("{} \"{}\"", action, *key) : std::string(action);
        log::error(fmt::format("preference store {} could not {}: {}", where, what, fault.what()));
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
  return guarded("read", key, [&](Db& db) { return db.read(key, kind); });
}

void PrefStore::write(std::string_view key, const Value& value) {
  guarded("write", key, [&](Db& db) { db.write(key, value); });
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

std::vector<PrefStore::Entry> PrefStore::entries() {
  return guarded("list entries", std::nullopt, [](Db& db) { return db.all(); });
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
