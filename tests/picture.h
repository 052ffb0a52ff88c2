#pragma once
// A PNG the game or a browser drew, read back as 8-bit RGB for tests that look at what a player sees.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace fh::test {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  /// Pixels for which `match(r, g, b)` holds, channels 0..255.
  template <class Match>
  int count(Match match) const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) n += match(rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
    return n;
  }
};

/// The PNG at `file`; an empty picture when it cannot be read.
Picture load_picture(const std::filesystem::path& file);

}  // namespace fh::test
