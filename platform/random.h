#pragma once
// The engine's random source: seedable, and the same sequence for the same seed on every platform.

#include <cstdint>

namespace fh {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { reseed(seed); }
  void reseed(std::uint64_t seed);

  /// A whole number in [min, max); min itself when max <= min.
  int range(int min, int max);
  /// A number in [min, max].
  float range(float min, float max);
  /// A number in [0, 1).
  float value();

 private:
  std::uint64_t next();
  std::uint64_t state_[4];
};

}  // namespace fh
