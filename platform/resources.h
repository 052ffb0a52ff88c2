#pragma once
// Authored content by resource path: object templates and data assets, JSON files under assets/.
//
//   "Levels/0"                  -> assets/Levels/0.json   {"template": {...object tree...}}
//   "ScriptableData/GameData"   -> assets/ScriptableData/GameData.json   {"data": {"type": ..., "fields":
//   ...}}

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ref.h"

namespace fh {

class Template;
class World;

/// A refused asset file: which file, where in it, and what was expected there.
class AssetError : public std::runtime_error {
 public:
  AssetError(std::string file, std::string place, std::string problem);
  const std::string& file() const { return file_; }
  /// A JSON pointer ("/template/children/2/fields/speed") or "line L, column C" for a syntax error.
  const std::string& place() const { return place_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_, place_, problem_;
};

/// An authored data record loaded by path. Loaded once per world and shared by everyone who asks.
class DataAsset : public Live {
 public:
  virtual ~DataAsset() = default;
  /// The resource path it was loaded from.
  const std::string& path() const { return path_; }

 private:
  friend class Resources;
  std::string path_;
};

class Resources {
 public:
  /// `root` is the assets folder; an empty root holds nothing.
  explicit Resources(std::filesystem::path root);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  /// Data assets loaded from now on take their handles in `handles` (their world's table).
  void set_handles(HandleTable& handles) { handles_ = &handles; }

  const std::filesystem::path& root() const { return root_; }
  /// Where `relative` (a path below the root) leads once every link on the way is followed, when that
  /// is inside the root; nothing when it leads out of it (a file linked to /etc/passwd, a folder linked
  /// to /) or the root itself is not there. Assets are read only through this.
  std::optional<std::filesystem::path> inside_root(const std::filesystem::path& relative) const;

  /// What a path holds: a template, a data asset, or neither (no such file).
  struct Loaded {
    std::shared_ptr<const Template> tpl;
    DataAsset* data = nullptr;
  };
  /// Throws AssetError for a file that is there but broken.
  Loaded load(std::string_view path);
  std::shared_ptr<const Template> load_template(std::string_view path) { return load(path).tpl; }
  template <class T>
  T* load(std::string_view path) {
    return dynamic_cast<T*>(load(path).data);
  }
  /// True when a file exists for this path.
  bool exists(std::string_view path) const;
  /// The file a resource path names.
  std::filesystem::path file_of(std::string_view path) const;

  /// The template at `path` as a stand-in whose file is read when it is first needed (load, or a copy
  /// of it); check_all leaves the file for then. The file must exist (the caller has checked).
  std::shared_ptr<const Template> on_demand(std::string_view path);
  /// Starts reading the template at `path` on a thread of its own, so that the copy that needs it next
  /// finds it parsed (or waits for the rest). Nothing for a template held or being read already. A file
  /// that turns out to need a data asset loaded while it is read is read on the game's thread instead, and so
  /// is every file where there are no threads.
  void read_ahead(std::string_view path);
  /// Forgets the parsed template at `path`: it is read again when it is next needed. Copies made from
  /// it stay as they are.
  void let_go(std::string_view path);
  /// True when the template at `path` is held parsed (loaded, and not let go since).
  bool holds(std::string_view path) const { return templates_.contains(std::string(path)); }

  /// How a big template file is read: cut into pieces of about `piece_bytes` parsed on up to `threads`
  /// threads, the reading one among them (`ahead_threads` for a read ahead, which runs beside play). One
  /// thread reads a file whole, front to back, as the browser, which has no threads, always does.
  struct Reading {
    unsigned threads = 1;
    unsigned ahead_threads = 1;
    std::size_t piece_bytes = 256 * 1024;
  };
  void set_reading(Reading reading) { split_ = reading; }

  /// Loads every asset file under the root, except the templates that are read on demand; the errors of
  /// the broken ones, one line each.
  std::vector<std::string> check_all();

 private:
  /// The parsed tree of the file at `path`, checked to lie inside the root and not nested too deep.
  /// `stop`, when given, ends a read ahead that is no longer wanted.
  struct ParsedFile;
  ParsedFile read_tree(const std::string& key, const std::atomic<bool>* stop);

  std::filesystem::path root_;
  std::filesystem::path real_root_;  // the root with its links followed; empty when it is not there
  HandleTable* handles_ = nullptr;
  Reading split_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  std::unordered_map<std::string, std::unique_ptr<DataAsset>> data_;
  // The files being read: a required reference loads what it names while its own file is read, so a file
  // whose reference leads back to it would be read again without end.
  std::unordered_set<std::string> reading_;

  // The stand-ins handed out, by path: the paths read on demand. A read ahead adds to them off the
  // game's thread (a template it reads may name others), hence the lock.
  mutable std::mutex on_demand_lock_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> stand_ins_;
  // Reads ahead under way; they are waited for (told to stop first) when the resources end.
  std::unordered_map<std::string, std::future<std::shared_ptr<const Template>>> ahead_;
  std::atomic<bool> stop_ahead_{false};
  // Templates let go, freed off the game's thread.
  std::vector<std::future<void>> letting_go_;
};

}  // namespace fh
