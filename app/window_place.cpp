/*
 * Reads and writes the window's place as a small JSON object. Reading goes from cheap checks to
 * costly ones: is there anything at the path, is it a plain file, is it small enough, does it
 * parse, is each value in range. The first failed check gives no place, so the caller never sees a
 * half-filled one.
 */
#include "app/window_place.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace fh::app {
namespace {

// The file is a few dozen bytes; more is not ours, and is not read.
constexpr std::uintmax_t kMostBytes = 4096;
// As --window takes them.
constexpr int kMostPoints = 16384;
// Corners far off any desktop are not a place.
constexpr int kMostOffset = 1 << 20;

}  // namespace

std::filesystem::path window_place_file(const std::filesystem::path& data_dir) {
  return data_dir / "window.json";
}

std::optional<WindowPlace> read_window_place(const std::filesystem::path& file) {
  std::error_code error;
  // Looks at the path itself and not through a link, so a dangling link counts as present and is
  // refused with a warning below, while a missing file is silent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return std::nullopt;
  const auto refuse = [&file](const std::string& why) -> std::optional<WindowPlace> {
    log::warning("window place " + file.string() + ": " + why + "; the window opens centred");
    return std::nullopt;
  };
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
    return refuse("not a plain file");
  // When the size cannot be read, file_size gives the largest value, so that failure is refused
  // here too.
  if (std::filesystem::file_size(file, error) > kMostBytes || error) return refuse("too large to be ours");
  std::ifstream in(file, std::ios::binary);
  // With exceptions off, bad input gives a discarded value, which the next line tests.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return refuse("not JSON");
  WindowPlace place;
  // The range is checked before narrowing to int: a width of 5000000000 is refused, not cut down
  // to some other number. The key is looked for first, since indexing a const object needs it to
  // exist.
  const auto whole = [&json](const char* key, int least, int most, int& value) {
    if (!json.contains(key) || !json[key].is_number_integer()) return false;
    const auto number = json[key].get<long long>();
    if (number < least || number > most) return false;
    value = static_cast<int>(number);
    return true;
  };
  if (!whole("x", -kMostOffset, kMostOffset, place.x) || !whole("y", -kMostOffset, kMostOffset, place.y) ||
      !whole("width", 1, kMostPoints, place.width) || !whole("height", 1, kMostPoints, place.height) ||
      !json.contains("fullscreen") || !json["fullscreen"].is_boolean())
    return refuse("not a window's place (x, y, width, height, fullscreen)");
  place.fullscreen = json["fullscreen"].get<bool>();
  return place;
}

void write_window_place(const std::filesystem::path& file, const WindowPlace& place) {
  // The keys and types must match what read_window_place asks for, or the next start refuses the
  // file.
  const nlohmann::json json{{"x", place.x},
                            {"y", place.y},
                            {"width", place.width},
                            {"height", place.height},
                            {"fullscreen", place.fullscreen}};
  if (const std::string trouble = replace_file(file, json.dump() + "\n"); !trouble.empty())
    log::warning("window place: " + trouble);
}

}  // namespace fh::app
