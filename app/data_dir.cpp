#include "app/data_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#if !defined(__unix__)
#include <SDL.h>

#include <memory>
#endif

namespace fh::app {
namespace {

constexpr const char* kFolderName = "fieldhop";

#if defined(__unix__)
// SDL_GetPrefPath's answer without the folders it makes on the way, and by the XDG rules where SDL 2.26
// is not: an empty XDG_DATA_HOME (or a relative one) counts as unset, not as a place to put /fieldhop.
// No organisation folder: the profile sits at the top of the user's data folder.
std::filesystem::path per_user_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / kFolderName;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / kFolderName;
  throw std::runtime_error("no per-user data folder: neither XDG_DATA_HOME nor HOME is set");
}
#else
// Elsewhere SDL knows the platform's place; it makes the folder as it answers.
std::filesystem::path per_user_folder() {
  const std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath(nullptr, kFolderName), &SDL_free);
  if (!path) throw std::runtime_error(std::string("no per-user data folder: ") + SDL_GetError());
  return std::filesystem::path(path.get());
}
#endif

}  // namespace

std::filesystem::path data_dir(const std::optional<std::filesystem::path>& chosen) {
  if (!chosen) return per_user_folder();
  // An empty path would put the profile in whatever folder the game was started from.
  if (chosen->empty()) throw std::runtime_error("no data folder: --data-dir is empty");
  return *chosen;
}

void make_data_dir(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error && !std::filesystem::is_directory(dir, error))
    error = std::make_error_code(std::errc::not_a_directory);
  if (error)
    throw std::runtime_error("cannot make the data folder " + dir.string() + ": " + error.message() +
                             "; choose another with --data-dir DIR (or XDG_DATA_HOME)");
}

std::filesystem::path prefs_file(const std::filesystem::path& data_dir) {
  return data_dir / "prefs.sqlite3";
}

}  // namespace fh::app
