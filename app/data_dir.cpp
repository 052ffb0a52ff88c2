#include "app/data_dir.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace fh::app {

std::filesystem::path data_dir(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) {
    std::filesystem::create_directories(*chosen);
    return *chosen;
  }
#if defined(__unix__)
  // The XDG rules read an empty XDG_DATA_HOME as unset; SDL 2.26 reads it as the file system root and
  // would put the profile in /fieldhop.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '\0') unsetenv("XDG_DATA_HOME");
#endif
  // No organisation folder: the profile sits at the top of the user's data folder, as "fieldhop". SDL
  // makes the folder itself.
  const std::unique_ptr<char, decltype(&SDL_free)> path(SDL_GetPrefPath(nullptr, "fieldhop"), &SDL_free);
  if (!path) throw std::runtime_error(std::string("no per-user data folder: ") + SDL_GetError());
  return std::filesystem::path(path.get());
}

std::filesystem::path prefs_file(const std::filesystem::path& data_dir) {
  return data_dir / "prefs.sqlite3";
}

}  // namespace fh::app
