#pragma once
// A whole asset set with one of its files changed, loaded and played the way the game starts: every file
// read up front, the game scene built, a few frames stepped with the stick pushed. A fault that shows
// only when a loaded set is used (a component whose reference the game goes through is missing) shows
// here, where loading one file alone never builds the scene that uses it. The set fuzz target and the
// test of its kept inputs both come through here.
//
// An input is the changed file's path below the set's folder, a newline, and the file's new bytes:
//   Harvesters/Harvester.json
//   {"template": ...}
// A path that names no file of the shipped set is no input of this kind and is passed over.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz/asset_bytes.h"

namespace fh::fuzz {

class AssetSet {
 public:
  /// Copies the folder `shipped` (the game's assets/) into a fresh folder under $TMPDIR.
  explicit AssetSet(const std::filesystem::path& shipped);
  /// Removes that copy.
  ~AssetSet();
  AssetSet(const AssetSet&) = delete;
  AssetSet& operator=(const AssetSet&) = delete;

  /// Plays one input. The set refused at its start is an outcome (the message names every broken file);
  /// anything thrown while it plays escapes, as the fault it is. The copy is as shipped again afterwards.
  AssetOutcome load(std::span<const std::uint8_t> input);

  /// The set's files, as an input names them, in path order.
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> files_;
};

}  // namespace fh::fuzz
