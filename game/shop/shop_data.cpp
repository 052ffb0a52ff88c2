#include "game/shop/shop_data.h"

#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"

namespace fh::game {
namespace {

// A path as an author reads it in a message: whole when short, its start when not.
std::string excerpt(const std::string& path) {
  constexpr std::size_t kMost = 80;
  if (path.size() <= kMost) return "'" + path + "'";
  return "'" + path.substr(0, kMost) + "...' (" + std::to_string(path.size()) + " characters)";
}

}  // namespace

thread_local Ref<ShopData> ShopData::data;

const Register<HarvesterData> harvester_data_record("HarvesterData", [](auto& f) {
  f.field("name", &HarvesterData::name);
  f.field("PurchaseStatus", &HarvesterData::PurchaseStatus);
  f.field("objectPath", &HarvesterData::objectPath);
  f.field("meshPath", &HarvesterData::meshPath);
  f.field("iconPath", &HarvesterData::iconPath);
  f.field("requiredCoins", &HarvesterData::requiredCoins);
  f.field("icon", &HarvesterData::icon);
});

const Register<ShopData> shop_data_type("ShopData", [](auto& f) {
  f.field("harvestersData", &ShopData::harvestersData);
  f.check([](const ShopData& shop, Resources& resources) -> std::string {
    if (shop.harvestersData.empty())
      return "harvestersData is empty; the game needs a harvester to play with";
    for (std::size_t i = 0; i < shop.harvestersData.size(); ++i) {
      const HarvesterData& entry = shop.harvestersData[i];
      const std::string which = "harvester " + std::to_string(i) + " ('" + entry.name + "')";
      if (entry.objectPath.empty()) return which + " has no objectPath";
      // The harvester the player drives or buys is made from it: it must be there before anything runs.
      if (!resources.exists(entry.objectPath))
        return which + "'s objectPath " + excerpt(entry.objectPath) + " names no asset file";
      // The level and the shop reach the harvester through the HarvesterManager at its copy's root.
      if (const auto harvester = resources.load_template(entry.objectPath);
          !harvester || !harvester->root_holds<HarvesterManager>())
        return which + "'s objectPath " + excerpt(entry.objectPath) +
               " is no harvester template: its root object carries no HarvesterManager";
      if (entry.requiredCoins < 0) return which + " costs " + std::to_string(entry.requiredCoins) + " coins";
    }
    return "";
  });
});

namespace {

// A harvester named "Red" is stored under "RedPurchased: ". Renaming an entry therefore loses its
// stored flag, and two entries with one name share a flag.
std::string purchase_key(const HarvesterData& harvester) {
  return harvester.name + "Purchased: ";
}

// An unauthored or missing path loads as nothing; a broken file still throws from Resources.
std::shared_ptr<const Template> template_at(const std::string& path) {
  Resources& resources = World::current().resources();
  return resources.exists(path) ? resources.load_template(path) : nullptr;
}

}  // namespace

std::shared_ptr<const Template> HarvesterData::LoadHarvester() const {
  return template_at(objectPath);
}

std::shared_ptr<const Template> HarvesterData::LoadMesh() const {
  return template_at(meshPath);
}

Sprite* HarvesterData::LoadIcon() const {
  Resources& resources = World::current().resources();
  return resources.exists(iconPath) ? resources.load<Sprite>(iconPath) : nullptr;
}

std::shared_ptr<const Template> HarvesterData::BuyHarvester() const {
  // Stores the status as it stands now, so a call made before the caller sets PurchaseStatus
  // records 0.
  UserPrefs::Instance().SetValue(purchase_key(*this), PurchaseStatus ? 1 : 0);
  return LoadHarvester();
}

bool HarvesterData::isPurchased() const {
  return UserPrefs::Instance().GetValue(purchase_key(*this), PurchaseStatus ? 1 : 0) == 1;
}

bool HarvesterData::CanBuy() const {
  // A balance equal to the price is enough.
  return UserPrefs::Instance().Coins() >= requiredCoins;
}

ShopData* ShopData::Data() {
  // A null result is not remembered: the next call tries the load again.
  if (!data) data = World::current().resources().load<ShopData>("ScriptableData/ShopData");
  return data.get();
}

}  // namespace fh::game
