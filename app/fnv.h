#pragma once
// The hash of a recording's fingerprints (the asset set, the game's state): FNV-1a's step (xor in, then
// multiply by the FNV prime) taken a 64-bit word at a time rather than a byte at a time, eight times
// fewer multiplies for the same stability. Every value goes in as fixed-width little-endian words, so
// the hash is the same whatever the machine's byte order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bit_cast.h"
#include "platform/math.h"

namespace fh::app {

class Fnv {
 public:
  void word(std::uint64_t value) { hash_ = (hash_ ^ value) * 0x100000001b3ull; }
  /// By its bits: a drift of one ulp shows.
  void number(float value) { word(bit_cast<std::uint32_t>(value)); }
  void vec(Vec3 v) {
    number(v.x);
    number(v.y);
    number(v.z);
  }
  /// Length first, so that "ab" then "c" and "a" then "bc" differ; then eight bytes a word.
  void text(std::string_view s) {
    word(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t at = 0; at < s.size(); at += 8) {
      std::uint64_t w = 0;
      for (std::size_t i = 0; i < 8 && at + i < s.size(); ++i) w |= std::uint64_t{p[at + i]} << (8 * i);
      word(w);
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

/// `hash` as 16 lower-case hex digits, into `out` (no terminator), or as text.
inline void hex_digits(std::uint64_t hash, char (&out)[16]) {
  for (int i = 15; i >= 0; --i, hash >>= 4) out[i] = "0123456789abcdef"[hash & 15];
}
inline std::string hash_text(std::uint64_t hash) {
  char digits[16];
  hex_digits(hash, digits);
  return std::string(digits, sizeof digits);
}

}  // namespace fh::app
