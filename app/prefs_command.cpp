#include "app/prefs_command.h"

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "platform/number_text.h"
#include "platform/prefs.h"

namespace fh::app {
namespace {

// Keys and texts come from old builds and other tools too; a stray byte that is not UTF-8 must not stop
// the listing, so it shows as U+FFFD.
std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct ValueText {
  std::string operator()(std::int32_t value) const { return std::to_string(value); }
  std::string operator()(float value) const { return shortest_text(value); }
  std::string operator()(const std::string& value) const { return json_string(value); }
};

}  // namespace

int print_prefs(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  const auto store = PrefStore::open_read_only(file);
  if (!store) {
    // Not a fault: a player who has never played. The listing stays empty, as an empty store's is, so a
    // script reading it needs no special case; the person reading it learns why.
    err << "fieldhop: preference store " << file.string() << " does not exist: no profile saved yet\n";
    return 0;
  }
  const PrefStore::Listing listing = store->list();
  for (const PrefStore::Entry& entry : listing.entries)
    out << json_string(entry.key) << ' ' << kind_name(entry.kind) << ' '
        << std::visit(ValueText{}, entry.value) << '\n';
  for (const PrefStore::DamagedRow& row : listing.damaged_rows)
    err << "fieldhop: preference store " << file.string() << " has a damaged row: key "
        << json_string(row.key) << ' ' << row.problem << '\n';
  return listing.damaged_rows.empty() ? 0 : 1;
}

}  // namespace fh::app
