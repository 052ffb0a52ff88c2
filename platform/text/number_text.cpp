#include "platform/number_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace fh {

ShortestDigits shortest_digits(float value) {
  // {fmt} prints the shortest digits that read back exactly, plain or with an exponent as it likes;
  // taken apart here into digits and a power of ten, so the layout below is ours to choose.
  const std::string text = fmt::format("{}", value);
  ShortestDigits result;
  std::size_t at = 0;
  if (text[at] == '-') {
    result.negative = true;
    ++at;
  }
  int whole = 0;  // digits before the point
  bool point = false;
  for (; at < text.size() && text[at] != 'e'; ++at) {
    if (text[at] == '.') {
      point = true;
      continue;
    }
    result.digits += text[at];
    if (!point) ++whole;
  }
  int exponent = whole - 1;
  if (at < text.size()) exponent += std::stoi(text.substr(at + 1));
  const auto first = result.digits.find_first_not_of('0');
  result.digits.erase(0, first);
  exponent -= static_cast<int>(first);
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  result.exponent = exponent;
  return result;
}

std::string shortest_text(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value > 0.0f ? "inf" : "-inf";
  if (value == 0.0f) return std::signbit(value) ? "-0" : "0";

  const ShortestDigits shortest = shortest_digits(value);
  const std::string& digits = shortest.digits;
  const int count = static_cast<int>(digits.size());
  const int exponent = shortest.exponent;
  const std::string exponent_digits = std::to_string(std::abs(exponent));
  const int scientific_size =
      count + (count > 1 ? 1 : 0) + 2 + std::max(2, static_cast<int>(exponent_digits.size()));
  const int plain_size = exponent >= count - 1 ? exponent + 1
                         : exponent < 0        ? 2 - exponent - 1 + count
                                               : count + 1;

  std::string text = shortest.negative ? "-" : "";
  if (plain_size <= scientific_size) {
    if (exponent >= count - 1) {
      // A whole number, written out in full: its exact value, which is the digits with zeros after them
      // only where the float is that exactly (plain is chosen only below 10^14, well inside 64 bits).
      text += std::to_string(static_cast<std::uint64_t>(std::fabs(value)));
    } else if (exponent < 0) {
      text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
      const auto point = static_cast<std::size_t>(exponent + 1);
      text += digits.substr(0, point) + "." + digits.substr(point);
    }
    return text;
  }
  text += digits[0];
  if (count > 1) text += "." + digits.substr(1);
  text += exponent < 0 ? "e-" : "e+";
  if (exponent_digits.size() < 2) text += '0';
  return text + exponent_digits;
}

namespace {

// fast_float reads as from_chars does but for the range: it gives an infinity for a number too large
// and zero for one too small, where from_chars refuses both and leaves the value alone.
template <class T>
std::from_chars_result read(const char* first, const char* last, T& value) {
  T read_value{};
  auto [end, error] = fast_float::from_chars(first, last, read_value);
  if (error != std::errc{}) return {end, error};
  const char* digit = first;
  if (digit != last && *digit == '-') ++digit;
  const bool spelled = digit != last && (*digit == 'i' || *digit == 'I' || *digit == 'n' || *digit == 'N');
  bool nonzero = false;
  for (const char* c = digit; c != end && *c != 'e' && *c != 'E'; ++c)
    nonzero = nonzero || (*c >= '1' && *c <= '9');
  if (!spelled && (std::isinf(read_value) || (read_value == T{} && nonzero)))
    return {end, std::errc::result_out_of_range};
  value = read_value;
  return {end, std::errc{}};
}

}  // namespace

std::from_chars_result read_number(const char* first, const char* last, float& value) {
  return read(first, last, value);
}

std::from_chars_result read_number(const char* first, const char* last, double& value) {
  return read(first, last, value);
}

}  // namespace fh
