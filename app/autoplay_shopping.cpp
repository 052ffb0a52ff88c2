/*
 * Chooses at most one purchase from the catalogue, the upgrade counts and the coins; without a
 * shop or harvester the errand stays None.
 */
#include "app/autoplay_shopping.h"

#include <vector>

#include "game/harvester/harvester_manager.h"
#include "game/shop/shop_data.h"
#include "game/shop/upgrade_shop.h"

namespace fh::app {

using namespace fh::game;

Errand PlanErrand(int coins) {
  const ShopData* shop = ShopData::Data();
  const HarvesterManager* current = HarvesterManager::Instance();
  Errand errand;
  if (!shop || !current) return errand;

  int owned = 0, next = -1;
  const std::vector<HarvesterData>& catalogue = shop->harvestersData;
  for (int i = 0; i < static_cast<int>(catalogue.size()); ++i) {
    if (catalogue[static_cast<std::size_t>(i)].isPurchased())
      ++owned;
    else if (next < 0)
      next = i;
  }
  if (next >= 0 && coins >= catalogue[static_cast<std::size_t>(next)].requiredCoins) {
    errand.kind = Errand::Kind::Harvester;
    errand.harvester = next;
    return errand;
  }

  const HarvesterUpgradeData& upgrades = *current->harvesterUpgradeData;
  const int speed = upgrades.GetSpeedUpgradeIndex(), spike = upgrades.GetSpikeUpgradeIndex();
  const bool speedRoom = speed < UpgradeShop::kUpgradesPerTrack;
  const bool spikeRoom = spike < UpgradeShop::kUpgradesPerTrack;
  // With two harvesters owned and a third unsold, speed 1 and spike 0 make 1 < 2, so an upgrade is
  // allowed; at 1 and 1 the bot saves.
  const bool saving = next >= 0 && speed + spike >= owned;
  if (coins >= UpgradeShop::kUpgradePrice && (speedRoom || spikeRoom) && !saving) {
    errand.kind = Errand::Kind::Upgrade;
    // Ties go to speed; with room on both, speed 2 and spike 1 gives false, so spike is bought.
    errand.speed = speedRoom && (!spikeRoom || speed <= spike);
  }
  return errand;
}

}  // namespace fh::app
