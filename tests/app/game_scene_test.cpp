// The shipped assets: every file loads, the game scene holds one of each start-up behaviour, and the
// levels, fields and harvesters are laid out where the game's fixed coordinates expect them.

#include "app/game_scene.h"

#include <gtest/gtest.h>

#include <set>

#include "game/flow/game_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/fps.h"
#include "game/presentation/fpscounter2.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/adjust_init.h"
#include "game/services/fb_manager.h"
#include "game/services/ga_manager.h"
#include "game/shop/shop_data.h"
#include "platform/scene.h"

namespace fh {
namespace {

using namespace fh::game;

// Each call builds a separate World over the assets folder fixed at compile time, so objects one
// test instantiates are not carried into the next test's world.
World shipped_world() {
  return World(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
}

// Counts the components of type T on `root` and on every object below it. The dynamic_cast also
// matches classes derived from T, so a subclass counts towards its base.
template <class T>
int count_of(const Object& root) {
  int n = 0;
  // An explicit stack replaces recursion. Objects are visited in no particular order, which is
  // fine because only the sum matters.
  std::vector<const Object*> open = {&root};
  while (!open.empty()) {
    const Object* o = open.back();
    open.pop_back();
    for (const auto& c : o->components()) n += dynamic_cast<const T*>(c.get()) ? 1 : 0;
    for (const Transform* child : o->transform().children()) open.push_back(&child->object());
  }
  return n;
}

TEST(ShippedAssets, EveryFileLoads) {
  World world = shipped_world();
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // entries that check_all() returned.
  const std::vector<std::string> none;
  EXPECT_EQ(world.resources().check_all(), none);
}

TEST(ShippedAssets, GameSceneHoldsOneOfEachStartUpBehaviour) {
  World world = shipped_world();
  const auto game = world.resources().load_template("Scenes/Game");
  ASSERT_TRUE(game);
  // Counting from the instantiated root covers nested objects too, so a second copy deep in the
  // tree would give 2 and fail.
  const Object& root = world.instantiate(*game);
  EXPECT_EQ(count_of<GameManager>(root), 1);
  EXPECT_EQ(count_of<LevelManager>(root), 1);
  EXPECT_EQ(count_of<HUD>(root), 1);
  EXPECT_EQ(count_of<UIManager>(root), 1);
  EXPECT_EQ(count_of<References>(root), 1);
  EXPECT_EQ(count_of<GameplayCamera>(root), 1);
  EXPECT_EQ(count_of<GAManager>(root), 1);
  EXPECT_EQ(count_of<AdjustInit>(root), 1);
  EXPECT_EQ(count_of<FBManager>(root), 1);

  const References& refs = *References::Instance();
  // Fatal, because the next line dereferences the position.
  ASSERT_TRUE(refs.shopHarvesterPosition);
  const Vec3 preview = refs.shopHarvesterPosition->position();
  EXPECT_NEAR(preview.x, 18.12f, 1e-4f);
  EXPECT_NEAR(preview.y, 5.12f, 1e-4f);
  EXPECT_NEAR(preview.z, -4.78f, 1e-4f);
}

TEST(GameScene, TheFrameRateReadoutsShowUnlessHidden) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "--hide-fps" : "shown");
    World world = shipped_world();
    // The builder has to be set before the step, since the lookups below expect the scene to exist
    // after that single frame.
    world.set_scene_builder(hidden ? app::build_game_scene_without_readouts : app::build_game_scene);
    world.step(1.0 / 60);
    // One comparison serves both passes: the readout must be found when `hidden` is false and be
    // absent when it is true.
    EXPECT_EQ(world.find<Fps>() != nullptr, !hidden);
    EXPECT_EQ(world.find<FPSCOUNTER2>() != nullptr, !hidden);
    EXPECT_TRUE(world.find<HUD>()) << "the rest of the scene is there either way";
  }
}

TEST(ShippedAssets, EveryLevelHasItsTargetAndFieldAndLinesUpWithTheDeck) {
  World world = shipped_world();
  // The game scene comes first because it holds the LevelManager that the next line fetches.
  world.instantiate(*world.resources().load_template("Scenes/Game"));
  const LevelManager& levels = *LevelManager::Instance();
  const int total = GameData::Data()->totalLevels;
  ASSERT_GE(total, 3);
  // The lists may be longer than totalLevels, but not shorter: the loop indexes both with every k
  // below it.
  ASSERT_GE(levels.farmCount.size(), static_cast<std::size_t>(total));
  ASSERT_GE(levels.farms.size(), static_cast<std::size_t>(total));

  for (int k = 0; k < total; ++k) {
    SCOPED_TRACE("level template " + std::to_string(k));
    EXPECT_GT(levels.farmCount[static_cast<std::size_t>(k)], 0);
    ASSERT_TRUE(levels.farms[static_cast<std::size_t>(k)]);
    // Level files are numbered from zero, so a total of 3 reads Levels/0 to Levels/2.
    const auto tpl = world.resources().load_template("Levels/" + std::to_string(k));
    ASSERT_TRUE(tpl);
    Object& levelObject = world.instantiate(*tpl);
    const Level* level = levelObject.get<Level>();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->DECK && level->farmField && level->collectionPoint && level->water);
    // The collection point rides with the deck.
    EXPECT_TRUE(level->collectionPoint->is_child_of(level->DECK->transform()));
    const Vec3 deck = level->DECK->transform().position();
    const Vec3 field = level->farmField->transform().position();
    // Only x is relative to the deck; y and z are fixed world coordinates, repeated in the spawn
    // position below.
    EXPECT_NEAR(field.x, deck.x - 7.0f, 1e-4f);
    EXPECT_NEAR(field.y, -4.62384f, 1e-4f);
    EXPECT_NEAR(field.z, 67.12403f, 1e-4f);

    // The field template placed at the deck's x + 93 meets the deck after its 100-unit ride.
    Object& next = world.instantiate(
        *levels.farms[static_cast<std::size_t>(k)],
        Spawn{nullptr, Vec3{deck.x + 93.0f, -4.62384f, 67.12403f}, std::nullopt, std::nullopt});
    // With the deck at x = 10, the template spawns at 103. The deck's ride ends at 110, and 7 less
    // is 103 again, the same offset as the level's own field.
    EXPECT_NEAR(next.transform().position().x, deck.x + 100.0f - 7.0f, 1e-4f);
    // Only the number of direct children is compared, not what they are.
    EXPECT_EQ(next.transform().child_count(), level->farmField->transform().child_count())
        << "the level's own field is its field template";
  }
}

TEST(ShippedAssets, CatalogueOffersThreeHarvestersTheFirstOwned) {
  World world = shipped_world();
  world.instantiate(*world.resources().load_template("Scenes/Game"));
  const ShopData& shop = *ShopData::Data();
  ASSERT_GE(shop.harvestersData.size(), 3u);
  EXPECT_TRUE(shop.harvestersData[0].PurchaseStatus);
  // Sets drop duplicates, so the size checks after the loop fail if two entries share a price or
  // an id.
  std::set<int> prices;
  std::set<std::string> ids;
  for (const HarvesterData& entry : shop.harvestersData) {
    SCOPED_TRACE(entry.name);
    prices.insert(entry.requiredCoins);
    const auto tpl = entry.LoadHarvester();
    ASSERT_TRUE(tpl);
    EXPECT_TRUE(entry.LoadMesh());
    EXPECT_NE(entry.LoadIcon(), nullptr);
    Object& harvester = world.instantiate(*tpl);
    // No Spawn is passed, so this is the template's own height; it equals the y of the shop
    // preview position checked above.
    EXPECT_FLOAT_EQ(harvester.transform().position().y, 5.12f);
    const auto* manager = harvester.get<HarvesterManager>();
    ASSERT_NE(manager, nullptr);
    // Fatal, because the id and the capacity are read through these pointers next.
    ASSERT_TRUE(manager->harvesterUpgradeData && manager->CollectionCenter &&
                manager->CollectedMaterialsParent);
    ids.insert(manager->harvesterUpgradeData->id);
    EXPECT_GT(manager->CollectionCenter->Capacity(), 0);
  }
  EXPECT_EQ(prices.size(), shop.harvestersData.size());
  EXPECT_EQ(ids.size(), shop.harvestersData.size());
}

}  // namespace
}  // namespace fh
