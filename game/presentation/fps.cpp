#include "game/presentation/fps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/number_text.h"

namespace fh::game {
namespace {

// A plain number is written with up to this many digits before an exponent takes over (more when the
// shortest text has more significant digits than that).
constexpr int kPlainDigits = 7;
constexpr double kFrameRateSeconds = 0.2;

}  // namespace

const Register<Fps> fps_type("Fps", [](auto& f) {
  f.required("fps2", &Fps::fps2);
  f.required("fps1", &Fps::fps1);
  f.field("m_refreshTime", &Fps::m_refreshTime);
});

std::string float_text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0.0f ? "Infinity" : "-Infinity";
  if (value == 0.0f) return std::signbit(value) ? "-0" : "0";

  // The shortest digits that read back as the same float.
  const auto [negative, digits, exponent] = shortest_digits(value);

  std::string text = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  // Digits before the decimal point.
  const int whole = exponent + 1;
  if (whole > std::max(count, kPlainDigits) || whole < -3) {
    text += digits[0];
    if (count > 1) text += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  } else if (whole <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
  } else if (whole >= count) {
    text += digits + std::string(static_cast<std::size_t>(whole - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(whole)) + "." +
            digits.substr(static_cast<std::size_t>(whole));
  }
  return text;
}

void Fps::on_first_frame() {
  start_routine(ShowFrameRate());
}

void Fps::on_frame() {
  // The frame that closes a period is counted in neither that period nor the next.
  if (m_timeCounter < m_refreshTime) {
    m_timeCounter += world().clock().delta();
    ++m_frameCounter;
    return;
  }
  m_lastFramerate = static_cast<float>(m_frameCounter) / m_timeCounter;
  m_frameCounter = 0;
  m_timeCounter = 0.0f;
  if (Label* label = fps1.get()) label->text = float_text(m_lastFramerate);
}

Routine Fps::ShowFrameRate() {
  for (;;) {
    // A frame that took no game time reads "Infinity": only the first step can land on one (started at
    // time scale 0), since a wait of game time ends only in a frame that moved it on.
    if (Label* label = fps2.get()) label->text = float_text(1.0f / world().clock().delta());
    co_await wait_seconds(kFrameRateSeconds);
  }
}

}  // namespace fh::game
