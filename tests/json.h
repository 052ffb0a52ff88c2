#pragma once
// JSON in tests: asset trees written inline and read through the loader's own view of them, and the
// journalled arguments of analytics calls, which the journal keeps as the JSON text it wrote.

#include "platform/analytics.h"
#include "platform/resources/asset_json.h"

namespace fh {

/// A journalled call's arguments, parsed.
inline Json args_of(const AnalyticsRecord& record) { return Json::parse(record.args); }

}  // namespace fh
