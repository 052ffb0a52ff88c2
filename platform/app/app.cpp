/*
 * Checks package identifiers and web addresses before storing them, and passes addresses on to the
 * opener. The setters test first and assign after, so a refused value leaves the old one in place.
 * An opened address is logged and kept before the opener runs, so a failed one is kept too.
 */
#include "platform/app.h"

#include <cctype>

#include "platform/log.h"

namespace fh {

Application::Application(World& /*world*/) {}

bool Application::valid_package_id(std::string_view id) {
  bool name_start = true, any_dot = false;
  for (const char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (name_start) return false;  // empty name
      name_start = true;
      any_dot = true;
    } else if (name_start) {
      if (!std::isalpha(u)) return false;
      name_start = false;
    } else if (!std::isalnum(u) && c != '_') {
      return false;
    }
  }
  // "com." ends still waiting for a name and fails; "game" fails for want of a dot.
  return any_dot && !name_start;
}

bool Application::valid_web_address(std::string_view address) {
  const bool web = address.starts_with("https://") || address.starts_with("http://");
  if (!web || address.size() <= (address.starts_with("https://") ? 8u : 7u)) return false;
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

bool Application::set_package_id(std::string_view id) {
  if (!valid_package_id(id)) return false;
  package_id_ = id;
  return true;
}

bool Application::set_privacy_policy(std::string_view address) {
  if (!valid_web_address(address)) return false;
  privacy_policy_ = address;
  return true;
}

void Application::open_address(std::string_view address) {
  std::string wanted(address);
  log::info("open address: " + wanted);
  opened_.push_back(wanted);
  if (opener_ && !opener_(wanted)) log::warning("the platform could not open " + wanted);
}

}  // namespace fh
