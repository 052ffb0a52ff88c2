// Numbers as text are written and read as this desktop's std::to_chars and std::from_chars do, so the
// recordings and listings made before read and write byte for byte the same, in every build.

#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/bit_cast.h"

namespace fh {
namespace {

// Gives the reference text to compare against. With the default format it calls the plain to_chars
// overload, which picks the shorter of fixed and scientific notation itself; a named format forces
// that notation.
std::string standard_text(float value, std::chars_format format = std::chars_format{}) {
  char text[64];
  const auto end = format == std::chars_format{} ? std::to_chars(text, text + sizeof text, value).ptr
                                                 : std::to_chars(text, text + sizeof text, value, format).ptr;
  // to_chars writes no terminating zero, so the returned end pointer sets the length.
  return std::string(text, end);
}

// Rebuilds scientific notation from the sign, digits and exponent that shortest_digits returns, so
// these parts can be checked apart from shortest_text. Digits "15" with exponent -7 become
// "1.5e-07"; a single digit gets no point. Callers pass only finite values other than zero.
std::string digits_in_scientific(float value) {
  const ShortestDigits shortest = shortest_digits(value);
  std::string text = shortest.negative ? "-" : "";
  text += shortest.digits[0];
  if (shortest.digits.size() > 1) text += "." + shortest.digits.substr(1);
  const int magnitude = std::abs(shortest.exponent);
  text += shortest.exponent < 0 ? "e-" : "e+";
  // to_chars writes at least two exponent digits, so a magnitude below 10 needs a leading zero.
  if (magnitude < 10) text += '0';
  return text + std::to_string(magnitude);
}

// Every float from its bits, in a stride that crosses every exponent and both signs many times over,
// and the values the game writes most: window points, stick axes, whole numbers and their neighbours.
std::vector<float> sample_floats() {
  std::vector<float> values;
  // The counter is 64 bits wide because a 32-bit one would wrap and never exceed 0xffffffff. The
  // stride gives about 430,000 values, some 840 for each exponent and sign.
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 9973)
    values.push_back(bit_cast<float>(static_cast<std::uint32_t>(bits)));
  for (float v : {0.1f,
                  0.5f,
                  1.0f,
                  100.0f,
                  270.5f,
                  539.99994f,
                  1e-4f,
                  1e-5f,
                  1e10f,
                  123456792.0f,
                  1e13f,
                  1e14f,
                  1e16f,
                  16777216.0f,
                  16777218.0f,
                  0.333333343f,
                  -0.70710677f,
                  std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(),
                  -0.0f,
                  0.0f}) {
    // Each listed value goes in with its neighbours. The step up from max() is infinity and the
    // step down from denorm_min() is zero; for a negative value both steps go towards zero and
    // give the same float.
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0f));
    values.push_back(std::nextafter(v, std::numeric_limits<float>::infinity()));
  }
  // Exact powers of two from 2^-120 to 2^120. Floats just below a power of two lie closer together
  // than those just above it, an uneven case for finding the shortest digits.
  for (int i = -20; i <= 20; ++i) values.push_back(std::ldexp(1.0f, i * 6));
  return values;
}

TEST(NumberText, WritesWhatTheStandardLibraryWrites) {
  int differences = 0;
  for (float value : sample_floats()) {
    if (std::isnan(value)) continue;  // its sign is the platform's whim; the game never writes one
    // The increment runs only on a mismatch, so every mismatch is counted but only the first ten
    // are printed. The digits check below shares the counter, so one value can count twice.
    if (shortest_text(value) != standard_text(value) && ++differences <= 10)
      ADD_FAILURE() << "bits " << bit_cast<std::uint32_t>(value) << ": " << shortest_text(value)
                    << " where to_chars writes " << standard_text(value);
    if (std::isfinite(value) && value != 0.0f &&
        digits_in_scientific(value) != standard_text(value, std::chars_format::scientific) &&
        ++differences <= 10)
      ADD_FAILURE() << "bits " << bit_cast<std::uint32_t>(value) << ": digits " << digits_in_scientific(value)
                    << " where to_chars writes " << standard_text(value, std::chars_format::scientific);
  }
  EXPECT_EQ(differences, 0);
  // The samples reach positive infinity only as the neighbour of max(), and never negative
  // infinity, so both are checked by name.
  EXPECT_EQ(shortest_text(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(shortest_text(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(NumberText, ReadsBackEveryWrittenFloatToItsBits) {
  for (float value : sample_floats()) {
    if (std::isnan(value)) continue;
    const std::string text = shortest_text(value);
    // A start value that no sample is likely to hold, so a read that stores nothing shows up.
    float read = -7.0f;
    const auto [end, error] = read_number(text.data(), text.data() + text.size(), read);
    ASSERT_EQ(error, std::errc{}) << text;
    ASSERT_EQ(end, text.data() + text.size()) << text;
    // Comparing bits tells -0 from 0, which == would treat as equal.
    ASSERT_EQ(bit_cast<std::uint32_t>(read), bit_cast<std::uint32_t>(value)) << text;
  }
}

TEST(NumberText, ReadsAsTheStandardLibraryReads) {
  // What stops a number, what is refused, and what lies beyond the type's range.
  const char* const cases[] = {"1e50",
                               "-1e50",
                               "1e-50",
                               "1e-45",
                               "1e-46",
                               "7.006e-46",
                               "3.4028236e38",
                               "3.4028235e38",
                               "inf",
                               "-Infinity",
                               "nan",
                               "+1",
                               " 1",
                               ".5",
                               "5.",
                               "0x1p3",
                               "1e",
                               "1e+",
                               "-0",
                               "0.000",
                               "0e999",
                               "12abc",
                               "",
                               "-",
                               "e5",
                               "1.5e-7",
                               "1e400",
                               "1e-400",
                               "2.2250738585072014e-308",
                               "4.9e-324",
                               "2e-324"};
  for (const char* text : cases) {
    const char* last = text + std::strlen(text);
    // Both start from the same value, so where from_chars refuses the text and stores nothing,
    // read_number must leave its output alone too.
    float ours = -7.0f, theirs = -7.0f;
    const auto a = read_number(text, last, ours);
    const auto b = std::from_chars(text, last, theirs);
    EXPECT_EQ(a.ec, b.ec) << "float \"" << text << "\"";
    // The end pointer shows how much was consumed: "12abc" must stop at the 'a'.
    EXPECT_EQ(a.ptr, b.ptr) << "float \"" << text << "\"";
    // NaN bits are not compared; the error code and end pointer still are.
    if (!std::isnan(theirs)) {
      EXPECT_EQ(bit_cast<std::uint32_t>(ours), bit_cast<std::uint32_t>(theirs)) << text;
    }
    // The same text goes through the double overload, whose range differs: "1e50" is too large for
    // a float but fits a double, while "1e400" exceeds both.
    double ours_double = -7.0, theirs_double = -7.0;
    const auto c = read_number(text, last, ours_double);
    const auto d = std::from_chars(text, last, theirs_double);
    EXPECT_EQ(c.ec, d.ec) << "double \"" << text << "\"";
    EXPECT_EQ(c.ptr, d.ptr) << "double \"" << text << "\"";
    if (!std::isnan(theirs_double)) {
      EXPECT_EQ(bit_cast<std::uint64_t>(ours_double), bit_cast<std::uint64_t>(theirs_double)) << text;
    }
  }
}

}  // namespace
}  // namespace fh
