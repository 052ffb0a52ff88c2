/*
 * Looks for the game's scene file in two places relative to the executable and returns the folder
 * that holds it.
 */
#include "app/asset_dir.h"

#include <SDL.h>

#include <system_error>

namespace fh::app {

namespace {

std::filesystem::path binary_dir() {
  char* base = SDL_GetBasePath();
  if (!base) return std::filesystem::current_path();
  std::filesystem::path dir(base);
  // SDL hands over ownership of the string, so it is freed once the path has copied it.
  SDL_free(base);
  return dir;
}

}  // namespace

std::filesystem::path default_assets_dir() {
  const std::filesystem::path dir = binary_dir();
  const std::filesystem::path installed = (dir / ".." / "share" / "fieldhop" / "assets").lexically_normal();
  for (const std::filesystem::path& candidate : {installed, (dir / "assets").lexically_normal()}) {
    // With an error_code a missing or unreadable folder counts as no match instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / "Scenes" / "Game.json", error)) return candidate;
  }
  return installed;
}

}  // namespace fh::app
