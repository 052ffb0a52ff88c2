// The harvester catalogue: loading and caching it, ownership in the store, prices, and loading by path.

#include "game/shop/shop_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "game/flow/user_prefs.h"
#include "tests/game/shop/shop_world.h"

namespace fh::game::test {
namespace {

// Builds an entry apart from the cached catalogue, so changing it cannot affect what
// ShopData::Data returns. The path names a template in the fixtures, which BuyHarvester needs to
// have something to hand back.
HarvesterData harvester(std::string name, bool owned) {
  HarvesterData h;
  h.name = std::move(name);
  h.PurchaseStatus = owned;
  h.objectPath = "Harvesters/Blue";
  return h;
}

TEST(ShopData, DataLoadsTheCatalogueOnceInShopOrder) {
  World world(shop_config());
  ShopData* shop = ShopData::Data();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->path(), "ScriptableData/ShopData");
  // The same pointer on a second call shows that the catalogue is cached and not loaded anew.
  EXPECT_EQ(ShopData::Data(), shop);
  ASSERT_EQ(shop->harvestersData.size(), 2u);
  const HarvesterData& red = shop->harvestersData[0];
  const HarvesterData& blue = shop->harvestersData[1];
  EXPECT_EQ(red.name, "Red");
  EXPECT_TRUE(red.PurchaseStatus);
  EXPECT_EQ(red.icon.get(), world.resources().load<Sprite>("Icons/Red"));
  EXPECT_EQ(blue.name, "Blue");
  EXPECT_FALSE(blue.PurchaseStatus);
  EXPECT_EQ(blue.requiredCoins, 500);
  // This entry has no icon reference of its own, yet LoadIcon below finds one through the path.
  EXPECT_FALSE(blue.icon);
  ASSERT_TRUE(blue.LoadHarvester());
  ASSERT_TRUE(blue.LoadMesh());
  ASSERT_NE(blue.LoadIcon(), nullptr);
  EXPECT_EQ(blue.LoadHarvester()->name(), "BlueHarvester");
  EXPECT_EQ(blue.LoadMesh()->name(), "BlueModel");
  EXPECT_EQ(blue.LoadIcon()->colour, Colour(0, 0, 1, 1));
}

TEST(ShopData, EachWorldLoadsItsOwnCatalogue) {
  {
    World first(shop_config());
    // Changes the cached catalogue of the first world. If the second world were given the same
    // cache, it would see this flag as true.
    ShopData::Data()->harvestersData[1].PurchaseStatus = true;
  }
  {
    World second(shop_config());
    ASSERT_NE(ShopData::Data(), nullptr);
    EXPECT_FALSE(ShopData::Data()->harvestersData[1].PurchaseStatus)
        << "the cache of a world that is gone is not reused";
  }
  // This world is set up without the shop fixtures, so the catalogue cannot be found and the
  // result is null.
  World bare;
  EXPECT_EQ(ShopData::Data(), nullptr) << "no catalogue asset";
}

struct OwnershipCase {
  const char* name;
  bool authored;
  // Empty means the key is absent from the store, which is a different case from a stored 0.
  std::optional<int> stored;
  bool owned;
};

// Lets the test framework print the case by its name instead of as raw bytes. It has to be in the
// same namespace as the type to be found.
void PrintTo(const OwnershipCase& c, std::ostream* os) {
  *os << c.name;
}

class Ownership : public testing::TestWithParam<OwnershipCase> {};

TEST_P(Ownership, OnlyAStoredOneCountsAndAbsentTheAuthoredFlagDecides) {
  const OwnershipCase& c = GetParam();
  World world(shop_config());
  // Written only if the case has a value, so that the other cases run with the key truly absent.
  // The key is the entry's name followed by "Purchased: ".
  if (c.stored) world.prefs().set_int("BluePurchased: ", *c.stored);
  EXPECT_EQ(harvester("Blue", c.authored).isPurchased(), c.owned);
}

// A stored value overrides the authored flag even when it is neither 0 nor 1. With the flag true
// and -1 stored, the harvester is not owned, so -1 is not taken to mean that nothing was stored.
const OwnershipCase kOwnership[] = {
    {"AuthoredOwned", true, std::nullopt, true},
    {"AuthoredNotOwned", false, std::nullopt, false},
    {"StoredOne", false, 1, true},
    {"StoredZeroOverridesAuthored", true, 0, false},
    {"StoredTwo", false, 2, false},
    {"StoredMinusOne", true, -1, false},
};

// The case names become part of the test names, which may hold only letters and digits, so they
// are written without spaces.
INSTANTIATE_TEST_SUITE_P(ShopData, Ownership, testing::ValuesIn(kOwnership),
                         [](const testing::TestParamInfo<OwnershipCase>& param) { return param.param.name; });

TEST(ShopData, BuyHarvesterStoresTheFlagItIsGivenAndHandsBackTheTemplate) {
  World world(shop_config());
  UserPrefs::Instance().Coins() = 1000;
  HarvesterData blue = harvester("Blue", false);

  auto tpl = blue.BuyHarvester();
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->name(), "BlueHarvester");
  // PurchaseStatus is still false, so the purchase stores 0. The fallback of -1 shows that the key
  // was really written.
  EXPECT_EQ(world.prefs().get_int("BluePurchased: ", -1), 0) << "the shop sets PurchaseStatus first";
  EXPECT_EQ(UserPrefs::Instance().Coins(), 1000) << "the price is the shop's business";

  blue.PurchaseStatus = true;
  blue.BuyHarvester();
  EXPECT_EQ(world.prefs().get_int("BluePurchased: ", -1), 1);
  EXPECT_TRUE(harvester("Blue", false).isPurchased()) << "entries with one name share one key";
  // The trailing space in the name leads to another key, under which nothing is stored.
  EXPECT_FALSE(harvester("Blue ", false).isPurchased());
}

TEST(ShopData, APurchaseOutlivesTheRun) {
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "fieldhop-shop-data.db";
  // Removed first, because a file left by an interrupted run would make the harvester owned from
  // the start.
  std::filesystem::remove(file);
  {
    // Each world lives in its own block, so the first has closed its store before the second opens
    // the same file.
    World world(shop_config(PrefStore::open(file)));
    HarvesterData& blue = ShopData::Data()->harvestersData[1];
    ASSERT_FALSE(blue.isPurchased());
    blue.PurchaseStatus = true;
    blue.BuyHarvester();
  }
  {
    World world(shop_config(PrefStore::open(file)));
    const HarvesterData& blue = ShopData::Data()->harvestersData[1];
    ASSERT_FALSE(blue.PurchaseStatus) << "a fresh catalogue has its authored flag";
    // The flag in the entry is false while the store holds 1, so ownership has to be asked through
    // isPurchased and not read from PurchaseStatus.
    EXPECT_TRUE(blue.isPurchased());
  }
  std::filesystem::remove(file);
}

TEST(ShopData, CanBuyNeedsTheFullPriceInTheProfile) {
  World world(shop_config());
  HarvesterData blue = harvester("Blue", false);
  blue.requiredCoins = 500;
  // A reference to the balance itself, so each assignment below changes what CanBuy sees.
  int& coins = UserPrefs::Instance().Coins();
  // The balance in memory counts: nothing of it has reached the store yet.
  coins = 500;
  EXPECT_TRUE(blue.CanBuy());
  coins = 499;
  EXPECT_FALSE(blue.CanBuy());
  // A price of 0 with 0 coins can still be bought, since a balance equal to the price is enough.
  blue.requiredCoins = 0;
  coins = 0;
  EXPECT_TRUE(blue.CanBuy());
}

struct LoadCase {
  const char* name;
  const char* path;
  const char* tpl;  // name of the template it loads as, or null
  bool sprite;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadByPath : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadByPath, GivesWhatThePathHoldsOfTheKindAskedForOrNothing) {
  const LoadCase& c = GetParam();
  World world(shop_config());
  HarvesterData h;
  // All three loaders get the same path, so they differ only in the kind of asset they ask for.
  // For "Icons/Red" the two template loads give nothing and the icon load succeeds.
  h.objectPath = h.meshPath = h.iconPath = c.path;
  for (const auto& loaded : {h.LoadHarvester(), h.LoadMesh()}) {
    if (c.tpl) {
      ASSERT_TRUE(loaded);
      EXPECT_EQ(loaded->name(), c.tpl);
    } else {
      EXPECT_FALSE(loaded);
    }
  }
  EXPECT_EQ(h.LoadIcon() != nullptr, c.sprite);
}

// A path to an asset of another kind, a path without a file and an empty path all give an empty
// result instead of an exception.
const LoadCase kLoads[] = {
    {"Template", "Harvesters/Red", "RedHarvester", false},
    {"Sprite", "Icons/Red", nullptr, true},
    {"OtherDataAsset", "ScriptableData/ShopData", nullptr, false},
    {"NoFile", "Harvesters/Green", nullptr, false},
    {"Unauthored", "", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(ShopData, LoadByPath, testing::ValuesIn(kLoads),
                         [](const testing::TestParamInfo<LoadCase>& param) { return param.param.name; });

// A file that exists but cannot be read throws from all three loaders, whereas a missing one gives
// an empty result, so callers can treat an empty result as nothing being there.
TEST(ShopData, ABrokenFileIsNotMistakenForAMissingOne) {
  World world(shop_config());
  HarvesterData h;
  h.objectPath = h.meshPath = h.iconPath = "Broken/Harvester";
  EXPECT_THROW(h.LoadHarvester(), AssetError);
  EXPECT_THROW(h.LoadMesh(), AssetError);
  EXPECT_THROW(h.LoadIcon(), AssetError);
}

}  // namespace
}  // namespace fh::game::test
