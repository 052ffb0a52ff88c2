#pragma once
// Counts that stop at the top of their range instead of wrapping round: a profile stored at the limit
// (a level index, a balance, an attempt count) plays on there, and never turns negative or back to zero.

#include <limits>

namespace fh::game {

/// a + b, held within the range of an int.
constexpr int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

/// The one-based number of the level at zero-based `levelIndex`.
constexpr int LevelNumber(int levelIndex) {
  return SaturatingAdd(levelIndex, 1);
}

}  // namespace fh::game
