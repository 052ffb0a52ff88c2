// A field's file is read when the field is first needed, so a broken one is found in play: the fault is
// logged with its file and place, the game goes on without that field, and nothing saved is lost.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/game_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/user_prefs.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"
#include "tests/temp_folder.h"

namespace fh::game {
namespace {

namespace fs = std::filesystem;

// The shipped assets with one plant of field template k given a layer that is no number.
struct BrokenField {
  test::TempFolder folder;
  fs::path file;
  explicit BrokenField(int k)
      : BrokenField(k,
                    [](Json& field) { field["template"]["children"][4]["children"][1]["layer"] = "high"; }) {}
  BrokenField(int k, const std::function<void(Json&)>& edit)
      : file(folder / "assets" / "Fields" / ("Farm" + std::to_string(k) + ".json")) {
    fs::copy(FIELDHOP_ASSETS_DIR, folder / "assets", fs::copy_options::recursive);
    Json field = Json::parse(std::ifstream(file));
    edit(field);
    std::ofstream(file) << field.dump(1);
  }
  static constexpr const char* kPlace = "/template/children/4/children/1/layer";

  std::unique_ptr<World> world(std::unique_ptr<PrefStore> prefs) const {
    WorldConfig config = WorldConfig::with_assets(folder / "assets");
    config.prefs = std::move(prefs);
    config.seed = 1;
    auto made = std::make_unique<World>(std::move(config));
    made->set_scene_builder(app::build_game_scene);
    return made;
  }
};

TEST(BrokenField, TheSetStillStartsForTheFieldIsReadOnlyWhenItIsNeeded) {
  const BrokenField broken(1);
  World world(WorldConfig::with_assets(broken.folder / "assets"));
  EXPECT_TRUE(world.resources().check_all().empty());
}

TEST(BrokenField, TheFirstLevelsOwnFieldBrokenLeavesTheLevelEmptyAndTheProfileAsItWas) {
  const BrokenField broken(0);
  auto store = test::store_with({{"coins", 250}});
  PrefStore* kept = store.get();
  log::Capture log;
  auto world = broken.world(std::move(store));
  test::step_frames(*world, 30);
  EXPECT_TRUE(log.contains(broken.file.string() + ": " + BrokenField::kPlace + ": expected a whole number"));
  EXPECT_TRUE(log.contains("the level stays empty"));
  EXPECT_FALSE(LevelManager::Instance()->currentLevel) << "no half-built level";
  EXPECT_EQ(kept->get_int("coins", 0), 250);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 0);
}

TEST(BrokenField, AnAdvanceOntoABrokenFieldLogsItAndTheDeckRidesOnToALevelWithoutAField) {
  const BrokenField broken(1);
  auto store = test::store_with({{"coins", 250}});
  PrefStore* kept = store.get();
  auto world = broken.world(std::move(store));
  test::step_frames(*world, 1);
  LevelManager::Instance()->collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  test::step_frames(*world, 125);
  Level& level = *LevelManager::Instance()->currentLevel;
  const Ref<Object> oldField = level.farmField;
  const float deckX = level.DECK->transform().position().x;

  log::Capture log;
  LevelManager::Instance()->NextLevel();
  EXPECT_TRUE(log.contains(broken.file.string() + ": " + BrokenField::kPlace + ": expected a whole number"));
  EXPECT_TRUE(log.contains("the next level has no field"));
  EXPECT_FALSE(level.newFarmField);
  test::step_frames(*world, 190);
  EXPECT_FLOAT_EQ(level.DECK->transform().position().x, deckX + 100.0f) << "the deck rode on";
  EXPECT_FALSE(oldField);
  EXPECT_FALSE(level.farmField);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 1) << "the level reached is kept";
  EXPECT_GE(kept->get_int("coins", 0), 250);
}

TEST(BrokenField, AFieldThatIsTheGameSceneLoadsNoLevelOfItsOwnAndTheWorldStopsGrowing) {
  // Its copy holds a second set of the game's managers: a second level manager that loaded a level would
  // copy this field again inside it, a game within a game every frame.
  const BrokenField broken(0, [](Json& field) {
    field = Json::parse(std::ifstream(fs::path(FIELDHOP_ASSETS_DIR) / "Scenes" / "Game.json"));
  });
  log::Capture log;
  auto world = broken.world(test::store_with({}));
  test::step_frames(*world, 5);
  const std::size_t objects = world->object_count();
  test::step_frames(*world, 30);
  EXPECT_EQ(world->object_count(), objects);
  EXPECT_TRUE(
      log.contains("a second LevelManager, on Level 0/Field/Managers, while the one on Game/Managers "
                   "runs the game: it loads no level"));
  ASSERT_TRUE(LevelManager::Instance()->currentLevel);
  EXPECT_EQ(LevelManager::Instance()->object().path(), "Game/Managers");
  EXPECT_EQ(LevelManager::Instance()->currentLevel->object().name(), "Level 0");
}

}  // namespace
}  // namespace fh::game
