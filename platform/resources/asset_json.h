#pragma once
// The loader's side of AssetValue: asset files are JSON, read with nlohmann/json, and the field readers
// get views into the parsed tree. Only the loader's sources include this.

#include <nlohmann/json.hpp>

#include "platform/asset_value.h"

namespace fh {

using Json = nlohmann::json;

struct AssetValueAccess {
  static AssetValue view(const Json& node) { return AssetValue(&node); }
  static const Json& json(const AssetValue& value) { return *static_cast<const Json*>(value.node_); }
};

inline AssetValue view(const Json& node) { return AssetValueAccess::view(node); }

}  // namespace fh
