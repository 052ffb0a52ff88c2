#pragma once
// The harvester catalogue: every harvester the shop offers, in shop order. A harvester is known
// everywhere by its index here.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {

/// One harvester of the catalogue. Ownership is stored under `name` + "Purchased: " (1 when owned).
struct HarvesterData {
  std::string name;
  /// Authored ownership, the default of the stored flag; set in memory by the shop when bought.
  bool PurchaseStatus = false;
  /// Resource paths of the playable template, the shop's display model and the icon sprite.
  std::string objectPath;
  std::string meshPath;
  std::string iconPath;
  /// Price in coins.
  int requiredCoins = 0;
  /// Declared for authors; nothing reads it.
  Ref<Sprite> icon;

  /// The template at `objectPath`; null when the path names no file or anything but a template.
  std::shared_ptr<const Template> LoadHarvester() const;
  /// The template at `meshPath`, as `LoadHarvester`.
  std::shared_ptr<const Template> LoadMesh() const;
  /// The sprite at `iconPath`; null when the path names no file or anything but a sprite.
  Sprite* LoadIcon() const;
  /// Stores `PurchaseStatus` as the ownership flag and hands back `LoadHarvester`. Coins are the
  /// caller's business: set `PurchaseStatus` and take the price first.
  std::shared_ptr<const Template> BuyHarvester() const;
  /// The stored flag is exactly 1; absent, `PurchaseStatus` decides.
  bool isPurchased() const;
  /// The profile's coins cover `requiredCoins`.
  bool CanBuy() const;
};

/// The catalogue asset, held for the run once loaded.
class ShopData : public DataAsset {
 public:
  /// In shop order; an index here names a harvester everywhere.
  std::vector<HarvesterData> harvestersData;

  /// The asset at "ScriptableData/ShopData", loaded on first use and kept for the run; null when
  /// there is no such asset.
  static ShopData* Data();

 private:
  static thread_local Ref<ShopData> data;
};

}  // namespace fh::game
