#include "app/prefs_command.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "platform/prefs.h"

namespace fh::app {
namespace {

// Keys and texts come from old builds and other tools too; a stray byte that is not UTF-8 must not stop
// the listing, so it shows as U+FFFD.
std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string shortest(float value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

struct ValueText {
  std::string operator()(std::int32_t value) const { return std::to_string(value); }
  std::string operator()(float value) const { return shortest(value); }
  std::string operator()(const std::string& value) const { return json_string(value); }
};

}  // namespace

void print_prefs(const std::filesystem::path& file, std::ostream& out) {
  const auto store = PrefStore::open(file);
  for (const PrefStore::Entry& entry : store->entries())
    out << json_string(entry.key) << ' ' << kind_name(entry.kind) << ' '
        << std::visit(ValueText{}, entry.value) << '\n';
}

}  // namespace fh::app
