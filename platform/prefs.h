#pragma once
// The preference store: the player's persistent map from text keys to int, float or text values.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fh {

/// Raised when not even a fresh store can be made (the folder is unwritable, the disk is full), and by a
/// store opened read-only whenever it cannot answer.
class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One SQLite file, one row per key with its kind, marked as ours by its application id (see
/// kPrefsApplicationId). Every write is its own transaction, or joins the group write_together runs, so
/// a crash never leaves half a write (or half a group) behind. Main thread only.
class PrefStore {
 public:
  enum class Kind { Int, Float, Text };
  using Value = std::variant<std::int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Kind kind;
    Value value;
  };
  /// A row that gives no value of any kind: a value of another storage class than its kind says (a blob,
  /// a text under int), a kind this build does not know, an int beyond 32 bits, a key that is not text.
  /// Such a row spoils only itself. The file around it passed SQLite's own check, so the rest of the
  /// profile is sound and stays in use; reads of the key give the fallback with a warning naming the key,
  /// and the next write of the key replaces the row, once a copy of the store as it was is kept.
  struct DamagedRow {
    std::string key;
    std::string problem;  // "holds a value of type blob under kind int"
  };
  /// Everything a store holds, each list ordered by key (byte order).
  struct Listing {
    std::vector<Entry> entries;
    std::vector<DamagedRow> damaged_rows;
  };

  /// Opens the store at `file`, creating it (and its folder) when absent, and marks a store made before
  /// stores carried our application id. Anything else at `file` — a folder or other non-file, a file that
  /// is not SQLite, another program's database, a prefs table of another shape, a file SQLite finds
  /// damaged — is moved aside to "<file>.damaged-<UTC time>" (never deleted), the move is reported in the
  /// log with both paths and the reason, and a fresh store is started in its place.
  static std::unique_ptr<PrefStore> open(const std::filesystem::path& file);
  /// Opens the store at `file` for reading only: nothing is created, marked, moved or rolled back, and
  /// the file keeps every byte. Gives nullptr when nothing is at `file`. Throws PrefsError naming the file
  /// and the trouble when what is there is no readable store of ours (including one a crash left with an
  /// unfinished write, which only `open` can roll back). Every later failure throws PrefsError too,
  /// writes included; nothing is logged in their place.
  static std::unique_ptr<PrefStore> open_read_only(const std::filesystem::path& file);
  /// A store that lives in memory only, for tests and throwaway runs.
  static std::unique_ptr<PrefStore> open_in_memory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  /// Reads give `fallback` for an absent key, and (with a warning naming the key) for a damaged row or a
  /// value of another kind. A value of another kind reads as this one where that is exact: a whole float
  /// as an int, an int a float holds exactly as a float. Before a row that gave the fallback is first
  /// written over, the store as it stands is copied to "<file>.damaged-<UTC time>" (logged), so what it
  /// held is never lost; a write for which no copy can be made is refused as the disk's refusals are.
  std::int32_t get_int(std::string_view key, std::int32_t fallback);
  float get_float(std::string_view key, float fallback);
  std::string get_text(std::string_view key, std::string_view fallback);

  /// A write replaces the key's value and kind. A write the disk refuses (full, locked) or a NaN float is
  /// logged as an error and dropped. Damage found mid-run is handled as on opening, and the call carries
  /// on with the fresh store; only when no fresh store can be made does a call throw PrefsError.
  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void set_text(std::string_view key, std::string_view value);

  /// Runs `writes` (calls of set_int/set_float/set_text on this store) as one transaction: after a crash
  /// the store holds all of them or none. A write the disk refuses rolls the whole group back (logged).
  ///
  /// A NaN counts as refused like any other write, so it too costs the group. Nested calls join the outer
  /// group. Damage found in the group is handled as on opening, and `writes` runs once more, on the fresh
  /// store: it should write values its caller holds, and change nothing else. Reads inside see the
  /// group's own writes. An exception out of `writes` rolls the group back and goes on to the caller.
  void write_together(const std::function<void()>& writes);

  /// Every readable entry, ordered by key (byte order); damaged rows are left out, each with a warning
  /// naming its key.
  std::vector<Entry> entries();
  /// Every row, readable or not, for a report of the store; damaged rows are not logged.
  Listing list();

  /// The store's file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  /// Where a damaged store was moved during this session, if one was.
  const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }

 private:
  struct Db;
  struct Group;
  PrefStore(std::filesystem::path file, std::unique_ptr<Db> db, bool read_only);

  std::optional<Value> read(std::string_view key, Kind kind);
  void write(std::string_view key, const Value& value);
  /// Runs `op` on the database. A store found damaged is replaced by a fresh one and `op` runs once more
  /// there; any other failure is logged and `op`'s result is value-initialised. Inside a group, damage is
  /// left to write_together; on a read-only store every failure throws PrefsError.
  template <typename Op>
  auto guarded(std::string_view action, std::optional<std::string_view> key, Op op);
  /// Moves the damaged file aside and carries on with a fresh store.
  void start_over(const std::string& reason);
  /// Copies the store aside, once a session, before `key`'s row that a read could not use is written over.
  void keep_unread(std::string_view key);
  /// The file, or "in memory", for messages.
  std::string where() const;

  std::filesystem::path file_;
  std::unique_ptr<Db> db_;
  std::optional<std::filesystem::path> moved_aside_;
  bool read_only_ = false;
  Group* group_ = nullptr;                          // the group write_together is running, if any
  std::set<std::string, std::less<>> unread_;       // keys whose rows gave a read the fallback
  std::optional<std::filesystem::path> kept_copy_;  // the copy keep_unread made this session
};

/// The application id (PRAGMA application_id) that marks a SQLite file as a Fieldhop preference store:
/// the ASCII of "FHOP" read as a big-endian 32-bit number. A file with any other id but 0 is another
/// program's; 0 is what a store made before the mark, or a new empty file, carries.
inline constexpr std::int32_t kPrefsApplicationId = 0x46484F50;

/// "int", "float" or "text".
std::string_view kind_name(PrefStore::Kind kind);

}  // namespace fh
