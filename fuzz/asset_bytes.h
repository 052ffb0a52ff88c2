#pragma once
// One asset file's bytes, loaded the way the game loads its assets: written into a copy of the shipped
// assets folder and read through Resources, with every type of the game and the platform registered.
// The fuzz target and the test of its kept inputs both come through here, so a kept input replays
// exactly what the fuzzer ran.
//
// The first byte says what the rest is, by its value modulo 4 (so the digits '0' to '3' of a
// hand-written input read the same):
//   0  a template at Levels/Fuzz: loaded and copied into a world, every field filled before any hook
//      runs; a copy of engine components only is then switched on for a few frames; destroyed, swept
//   1  a data asset at ScriptableData/Fuzz, type checks included
//   2  the harvester's upgrade data (ScriptableData/Upgrades/Harvester), which the shipped harvester
//      template reads only when a copy of it is filled in, half-way through building it
//   3  a WAV file, read by an AudioClip data asset

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fh::fuzz {

/// What became of one input: it loaded, or the loader refused it with an AssetError.
struct AssetOutcome {
  bool refused = false;
  /// The refusal's message: file, place, problem.
  std::string message;
};

/// Copies the folder `shipped` (the game's assets/) into a fresh folder under $TMPDIR named after `name`,
/// and gives its path; the caller removes it.
std::filesystem::path copy_assets(const std::filesystem::path& shipped, const std::string& name);

class AssetBytes {
 public:
  /// Copies the folder `shipped` (the game's assets/) into a fresh folder under the system's temporary
  /// folder ($TMPDIR), which only this object writes to.
  explicit AssetBytes(const std::filesystem::path& shipped);
  /// Removes that copy.
  ~AssetBytes();
  AssetBytes(const AssetBytes&) = delete;
  AssetBytes& operator=(const AssetBytes&) = delete;

  /// Loads one input in a world of its own. A refusal is an outcome; anything else the loader throws
  /// escapes, as the fault it is. The copy of the assets is as shipped again afterwards, so inputs do
  /// not depend on each other.
  AssetOutcome load(std::span<const std::uint8_t> input);

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string shipped_upgrades_;  // the bytes that kind 2 overwrites, put back after every input
};

}  // namespace fh::fuzz
