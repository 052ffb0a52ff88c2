#pragma once
// FNV-1a, 64 bits: the hash of a recording's fingerprints (the asset set, the game's state).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace fh::app {

class Fnv {
 public:
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  /// Fixed-width little-endian words, so the encoding is the same whatever the machine's byte order.
  void word(std::uint64_t value) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    bytes(b, sizeof b);
  }
  /// By its bits: a drift of one ulp shows.
  void number(float value) { word(std::bit_cast<std::uint32_t>(value)); }
  void vec(Vec3 v) {
    number(v.x);
    number(v.y);
    number(v.z);
  }
  /// Length first, so that "ab" then "c" and "a" then "bc" differ.
  void text(std::string_view s) {
    word(s.size());
    bytes(s.data(), s.size());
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
