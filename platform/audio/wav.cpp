// Reading PCM WAV files: the RIFF chunks we need ("fmt " and "data"), checked before anything plays.

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/audio.h"

namespace fh {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kExtensible = 0xFFFE;

// Little-endian: the bytes 44 AC 00 00 give 44100. Each byte is widened before its shift, because
// a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool is_id(const std::uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

[[noreturn]] void refuse(const std::string& problem) {
  throw std::runtime_error(problem);
}

}  // namespace

// Walks the chunks in file order, skipping unknown ones, and stops at the first "data" chunk;
// whatever follows it is not looked at. A refusal is a std::runtime_error, which the asset codec
// rethrows with the clip's place in the asset file.
WavData parse_wav(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || !is_id(bytes.data(), "RIFF") || !is_id(bytes.data() + 8, "WAVE"))
    refuse("not a WAV file (no RIFF/WAVE header)");

  WavData wav;
  bool have_format = false, have_data = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size() && !have_data) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::size_t size = read_u32(chunk + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap, while body +
    // size could where size_t has 32 bits.
    if (size > bytes.size() - body)
      refuse("the \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" chunk at byte " +
             std::to_string(at) + " runs past the end of the file (" + std::to_string(size) + " bytes)");
    const std::uint8_t* p = bytes.data() + body;
    if (is_id(chunk, "fmt ")) {
      if (size < 16) refuse("the \"fmt \" chunk is " + std::to_string(size) + " bytes; expected 16 or more");
      std::uint16_t format = read_u16(p);
      // The sub-format needs bytes 24 and 25, hence the 26; a shorter extensible chunk keeps
      // 0xFFFE and is refused as not PCM.
      if (format == kExtensible && size >= 26) format = read_u16(p + 24);  // the sub-format's first two bytes
      if (format != kPcm) refuse("sample format " + std::to_string(format) + " is not PCM (1)");
      wav.channels = read_u16(p + 2);
      // A rate too large for int turns negative here and fails the range check below.
      wav.sample_rate = static_cast<int>(read_u32(p + 4));
      const int block_align = read_u16(p + 12);
      wav.bits = read_u16(p + 14);
      if (wav.bits != 8 && wav.bits != 16)
        refuse(std::to_string(wav.bits) + "-bit samples; expected 8 or 16 bits");
      if (wav.channels < 1 || wav.channels > 8)
        refuse(std::to_string(wav.channels) + " channels; expected 1 to 8");
      if (wav.sample_rate < 1 || wav.sample_rate > 384000)
        refuse("sample rate " + std::to_string(wav.sample_rate) + " Hz; expected 1 to 384000");
      if (block_align != wav.channels * wav.bits / 8)
        refuse("block align " + std::to_string(block_align) + " does not match " +
               std::to_string(wav.channels) + " channels of " + std::to_string(wav.bits) + " bits");
      have_format = true;
    } else if (is_id(chunk, "data")) {
      if (!have_format) refuse("the \"data\" chunk comes before any \"fmt \" chunk");
      // At least 1 after the format checks, so the remainder below cannot divide by zero.
      const std::size_t frame = static_cast<std::size_t>(wav.channels * wav.bits / 8);
      if (size % frame != 0)
        refuse("the \"data\" chunk holds " + std::to_string(size) + " bytes, not a whole number of " +
               std::to_string(frame) + "-byte frames");
      wav.samples.assign(p, p + size);
      have_data = true;
    }
    // A 5-byte body moves on by 6. If the pad byte is missing at the end of the file, the loop
    // condition fails and the walk ends.
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!have_format) refuse("no \"fmt \" chunk");
  if (!have_data) refuse("no \"data\" chunk");
  return wav;
}

// Whole frames over the rate: 176400 bytes of 16-bit stereo at 44100 Hz are 44100 frames, so 1
// second. A clip with no usable format has length 0.
double AudioClip::length() const {
  const int frame = wav.channels * wav.bits / 8;
  if (frame <= 0 || wav.sample_rate <= 0) return 0.0;
  return static_cast<double>(wav.samples.size() / static_cast<std::size_t>(frame)) / wav.sample_rate;
}

}  // namespace fh
