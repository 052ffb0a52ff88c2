#pragma once
// The preference store: the player's persistent map from text keys to int, float or text values.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fh {

/// Raised only when not even a fresh store can be made (the folder is unwritable, the disk is full).
class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One SQLite file, one row per key with its kind. Every write is its own transaction, so a crash
/// never leaves half a write behind. Main thread only.
class PrefStore {
 public:
  enum class Kind { Int, Float, Text };
  using Value = std::variant<std::int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Kind kind;
    Value value;
  };

  /// Opens the store at `file`, creating it (and its folder) when absent. A file that cannot be opened
  /// or read as a store is moved aside to "<file>.damaged-<UTC time>" (never deleted), the move is
  /// reported in the log with both paths, and a fresh store is started in its place.
  static std::unique_ptr<PrefStore> open(const std::filesystem::path& file);
  /// A store that lives in memory only, for tests and throwaway runs.
  static std::unique_ptr<PrefStore> open_in_memory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  /// Reads give `fallback` for an absent key and for a key stored with another kind.
  std::int32_t get_int(std::string_view key, std::int32_t fallback);
  float get_float(std::string_view key, float fallback);
  std::string get_text(std::string_view key, std::string_view fallback);

  /// A write replaces the key's value and kind. A write the disk refuses (full, locked) or a NaN float is
  /// logged as an error and dropped. Damage found mid-run is handled as on opening, and the call carries
  /// on with the fresh store; only when no fresh store can be made does a call throw PrefsError.
  void set_int(std::string_view key, std::int32_t value);
  void set_float(std::string_view key, float value);
  void set_text(std::string_view key, std::string_view value);

  /// Every stored entry, ordered by key (byte order).
  std::vector<Entry> entries();

  /// The store's file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  /// Where a damaged store was moved during this session, if one was.
  const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }

 private:
  struct Db;
  PrefStore(std::filesystem::path file, std::unique_ptr<Db> db);

  std::optional<Value> read(std::string_view key, Kind kind);
  void write(std::string_view key, const Value& value);
  /// Runs `op` on the database. A store found damaged is replaced by a fresh one and `op` runs once more
  /// there; any other failure is logged and `op`'s result is value-initialised.
  template <typename Op>
  auto guarded(std::string_view action, std::optional<std::string_view> key, Op op);
  /// Moves the damaged file aside and carries on with a fresh store.
  void start_over(const std::string& reason);

  std::filesystem::path file_;
  std::unique_ptr<Db> db_;
  std::optional<std::filesystem::path> moved_aside_;
};

/// "int", "float" or "text".
std::string_view kind_name(PrefStore::Kind kind);

}  // namespace fh
