#pragma once
// Worlds for the shop tests: assets from the shop fixtures, a store in memory unless one is given.

#include <filesystem>
#include <memory>

#include "platform/world.h"

namespace fh::game::test {

inline std::filesystem::path shop_assets() {
  return std::filesystem::path(FIELDHOP_FIXTURES_DIR).parent_path() / "game" / "fixtures" / "shop";
}

inline WorldConfig shop_config(std::unique_ptr<PrefStore> prefs = nullptr) {
  WorldConfig config = WorldConfig::with_assets(shop_assets());
  config.prefs = std::move(prefs);
  return config;
}

}  // namespace fh::game::test
