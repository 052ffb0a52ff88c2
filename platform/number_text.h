#pragma once
// Numbers as text, the same in every build: recordings, the profile listing and the frame-rate readout
// must read alike wherever the game runs, and not every standard library carries floating-point
// to_chars and from_chars (the browser's does not). The texts are those std::to_chars and
// std::from_chars give on the desktop, so files written before read and write byte for byte the same.

#include <charconv>
#include <string>

namespace fh {

/// The shortest decimal digits that read back as a float's very bits: the value is
/// `digits[0].digits[1..] x 10^exponent`, negative when `negative`. No leading or trailing zeros.
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
/// For a finite value other than zero (zero has no digits to speak of).
ShortestDigits shortest_digits(float value);

/// The shortest text that reads back as `value`: plain ("0.25", "1024") or with an exponent ("1e-05",
/// "1.5e+20"), whichever is shorter, plain on a tie; "inf", "-inf", "nan" otherwise.
std::string shortest_text(float value);

/// Reads a number at the start of [first, last) as std::from_chars does: no leading '+' or space,
/// "inf" and "nan" taken, a value beyond the type's range refused as out of range with `value` left
/// as it was. `end` is where the number stopped.
std::from_chars_result read_number(const char* first, const char* last, float& value);
std::from_chars_result read_number(const char* first, const char* last, double& value);

}  // namespace fh
