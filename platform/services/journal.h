#pragma once
// How the services put their calls' arguments in the journal: built as JSON here, handed to the log as
// the text it writes.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/analytics.h"

namespace fh {

using Json = nlohmann::json;

/// The compact text of `value`; broken UTF-8 in a string is replaced, never thrown on, so a name the
/// game got wrong cannot take it down.
inline std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

inline void journal(AnalyticsLog& log, std::string_view service, std::string_view event, const Json& args) {
  log.write(service, event, json_text(args));
}

}  // namespace fh
