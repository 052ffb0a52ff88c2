/*
 * Locates the game's assets by trying places relative to the binary, and boils a folder of assets
 * down to one number. The search takes the first candidate with a regular Scenes/Game.json. The
 * hash works in two passes: a walk gathers relative names and refuses links that lead out, then
 * the sorted names and their files' bytes go through one Fnv, so the order in which the file
 * system lists entries does not matter.
 */
#include "app/asset_dir.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/fnv.h"

namespace fh::app {

namespace {

std::filesystem::path binary_dir() {
  char* base = SDL_GetBasePath();
  if (!base) return std::filesystem::current_path();
  std::filesystem::path dir(base);
  // The path holds its own copy by now, and SDL leaves the buffer to the caller to free.
  SDL_free(base);
  return dir;
}

}  // namespace

std::filesystem::path default_assets_dir() {
  const std::filesystem::path dir = binary_dir();
  const std::filesystem::path installed = (dir / ".." / "share" / "fieldhop" / "assets").lexically_normal();
  const std::filesystem::path packaged = (dir / ".." / "share" / "games" / "fieldhop").lexically_normal();
  for (const std::filesystem::path& candidate : {installed, packaged, (dir / "assets").lexically_normal()}) {
    // With an error_code, a candidate that cannot be examined counts as a miss instead of
    // throwing, and the search moves on.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / "Scenes" / "Game.json", error)) return candidate;
  }
  return installed;
}

namespace {

// True when `file`, its links followed, lies below `real_folder` (a folder with its own links followed).
bool lies_inside(const std::filesystem::path& file, const std::filesystem::path& real_folder) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(file, error);
  if (error) return false;
  // Compares whole path elements, not characters: for the folder /a/assets, the file /a/assets2/x
  // differs at assets2 and is refused, while /a/assets/x leaves x over and passes. The folder
  // itself leaves nothing over and is refused too.
  const auto [folder_end, file_at] =
      std::mismatch(real_folder.begin(), real_folder.end(), real.begin(), real.end());
  return folder_end == real_folder.end() && file_at != real.end();
}

}  // namespace

std::uint64_t asset_set_hash(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path real_folder = std::filesystem::canonical(folder, error);
  if (error)
    throw std::runtime_error("cannot read the assets folder " + folder.string() + ": " + error.message());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // This test looks through links, so a link to a regular file gets past it and needs the check
    // below.
    if (!entry.is_regular_file()) continue;
    // The game reads nothing outside its assets (see Resources::inside_root), and neither does the hash.
    if (entry.is_symlink() && !lies_inside(entry.path(), real_folder))
      throw std::runtime_error(
          "the asset file " + entry.path().string() +
          " is a link that leads outside the assets folder; only files inside it are read");
    files.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(files.begin(), files.end());
  Fnv fnv;
  for (const std::string& name : files) {
    std::ifstream in(folder / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof()) throw std::runtime_error("cannot read asset file " + (folder / name).string());
    // The name is hashed along with the bytes, so renaming a file counts as a change to the set.
    fnv.text(name);
    fnv.text(bytes);
  }
  return fnv.value();
}

}  // namespace fh::app
