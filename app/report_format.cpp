/*
 * Builds the short strings the report shows for counts, times, session ids and attempt ranges, and
 * escapes text for HTML. Each function works from its arguments alone; a missing optional comes
 * out as "-".
 */
#include "app/report_format.h"

#include <cstdio>
#include <string>

namespace fh::app {

std::string thousands(unsigned long long n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
  // 1234,567, then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string seconds_text(std::optional<double> seconds) {
  if (!seconds) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", *seconds);
  return text;
}

std::string wall_time_text(const std::string& wall_time) {
  // The reader let through only the one form, so the places are known; the milliseconds are dropped.
  return wall_time.substr(0, 10) + ' ' + wall_time.substr(11, 8) + " UTC";
}

std::string short_session(const std::string& id) {
  return id.substr(0, 8);
}

std::string attempts_text(std::optional<int> least, std::optional<int> most) {
  if (!least || !most) return "-";
  if (*least == *most) return std::to_string(*least);
  return std::to_string(*least) + "-" + std::to_string(*most);
}

std::string html_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source, so the & of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace fh::app
