#pragma once
// Authored content by resource path: object templates and data assets, JSON files under assets/.
//
//   "Levels/0"                  -> assets/Levels/0.json   {"template": {...object tree...}}
//   "ScriptableData/GameData"   -> assets/ScriptableData/GameData.json   {"data": {"type": ..., "fields":
//   ...}}

#include <filesystem>
#include <map>
#include <memory>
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

  /// Loads every asset file under the root; the errors of the broken ones, one line each.
  std::vector<std::string> check_all();

 private:
  std::filesystem::path file_of(std::string_view path) const;

  std::filesystem::path root_;
  std::filesystem::path real_root_;  // the root with its links followed; empty when it is not there
  HandleTable* handles_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  std::unordered_map<std::string, std::unique_ptr<DataAsset>> data_;
  // The files being read: a required reference loads what it names while its own file is read, so a file
  // whose reference leads back to it would be read again without end.
  std::unordered_set<std::string> reading_;
};

}  // namespace fh
