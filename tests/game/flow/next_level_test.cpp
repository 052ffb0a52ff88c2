// Advancing to the next field: the attempt counted, the field placed beside the deck, the deck and the
// harvester carried 100 units along x, the shop anchors shifted, the old field removed.

#include <gtest/gtest.h>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/shop/deck.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/shop.h"
#include "game/shop/upgrade_shop.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::journal;

// The first level completed on an empty store, the win canvas up.
std::unique_ptr<World> completed_first_level() {
  // The completion raises the level index to 1, which is what makes the next advance build level
  // two. 125 frames are about 2.08 s, just past the canvas's delay.
  auto world = test::started_game();
  LevelManager::Instance()->collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  test::step_frames(*world, 125);
  return world;
}

TEST(NextLevel, TheFirstAdvanceStartsLevelTwoOnTheNextField) {
  auto world = completed_first_level();
  Level& level = *LevelManager::Instance()->currentLevel;
  // Held separately because the level's own farmField is pointed at the new field after the ride.
  // This Ref keeps watching the old one and turns false when it is destroyed.
  const Ref<Object> oldField = level.farmField;
  const float deckX = level.DECK->transform().position().x;
  const Vec3 harvesterAt = level.truck->transform().position();
  // A baseline, since the first level's start has already reported a game start.
  const std::size_t gameStarts = journal(*world, "publisher", "game_start").size();

  // No frame is stepped until the ride further down, so the checks up to there cover what
  // NextLevel does before it returns: hide the canvas, place the field, put the harvester on the
  // deck and report the start.
  LevelManager::Instance()->NextLevel();
  EXPECT_FALSE(UIManager::Instance()->winCanvas->active_self());
  ASSERT_TRUE(level.newFarmField);
  EXPECT_EQ(level.newFarmField->name(), "Farm 1") << "farms[1] for the second level";
  const Vec3 placed = level.newFarmField->transform().position();
  // The field is placed 93 units ahead of where the deck stands now. The deck then rides 100, so
  // it stops 7 units past the field's origin.
  EXPECT_FLOAT_EQ(placed.x, deckX + 93.0f);
  EXPECT_FLOAT_EQ(placed.y, -4.62384f);
  EXPECT_FLOAT_EQ(placed.z, 67.12403f);
  EXPECT_EQ(level.truck->transform().parent(), &level.DECK->transform()) << "the harvester rides the deck";
  // The deck's collider is on for the ride and goes off once the deck has arrived.
  EXPECT_TRUE(level.DECK->get<BoxCollider>()->enabled());

  const auto starts = journal(*world, "publisher", "level_start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(args_of(starts[1])["level"], 2);
  EXPECT_EQ(args_of(starts[1])["attempt"], 1);
  // Level two had no stored attempt, so 1 is reported and 2 is kept for the next start, as with a
  // level started by loading the scene.
  EXPECT_EQ(world->prefs().get_int(AttemptKey(2), -1), 2);
  EXPECT_EQ(UserPrefs::Instance().AttemptNum(), 2);
  EXPECT_EQ(test::journal_summary(*world).back(), "game_analytics:design:Level:2:Started");
  EXPECT_EQ(journal(*world, "publisher", "game_start").size(), gameStarts) << "an advance is no game start";

  // 190 frames are about 3.17 s, longer than the ride, so the deck has arrived and the clean-up
  // after it has run.
  test::step_frames(*world, 190);
  EXPECT_FLOAT_EQ(level.DECK->transform().position().x, deckX + 100.0f);
  // The harvester is moved only through its parent, so its world position is put together from the
  // deck's and may differ by a rounding error.
  EXPECT_NEAR(level.truck->transform().position().x, harvesterAt.x + 100.0f, 1e-3f);
  EXPECT_FALSE(oldField) << "the old field is gone";
  EXPECT_EQ(level.farmField.get(), level.newFarmField.get());
  EXPECT_FALSE(level.DECK->get<BoxCollider>()->enabled());
  EXPECT_EQ(LevelManager::Instance()->increase, 100);
  EXPECT_EQ(LevelManager::Instance()->collectionCount, 0.0f);
}

// find sees only what is in the scene, while object_count includes the field built ahead. An
// unchanged count together with a plot that can now be found shows that the advance used the
// waiting field.
TEST(NextLevel, TheNextFieldIsBuiltWhileTheLevelIsPlayedSoTheAdvanceOnlyPutsItInPlace) {
  auto world = completed_first_level();
  // Stepping this many frames gives the next field time to be built before the advance asks for
  // it.
  test::step_frames(*world, static_cast<int>(World::kBuildAheadAfter));
  Level& level = *LevelManager::Instance()->currentLevel;
  EXPECT_EQ(world->find("Plot 0 Carrot"), nullptr) << "field 1, built ahead, is not in the scene";
  const std::size_t objects = world->object_count();
  LevelManager::Instance()->NextLevel();
  ASSERT_TRUE(level.newFarmField);
  EXPECT_EQ(world->object_count(), objects) << "the advance made no object: the field was there already";
  EXPECT_NE(world->find("Plot 0 Carrot"), nullptr) << "now it is";
}

// Two things are let go at different times: the field's objects at the end of the ride, and the
// parsed data they were copied from about a second later.
TEST(NextLevel, TheParsedFieldTheDeckHasLeftIsLetGoASecondAfterTheRide) {
  auto world = completed_first_level();
  Resources& resources = world->resources();
  ASSERT_TRUE(resources.holds("Fields/Farm0"));
  LevelManager::Instance()->NextLevel();
  test::step_frames(*world, 190);
  EXPECT_TRUE(resources.holds("Fields/Farm0")) << "not in the frame that removes its copy";
  // 61 frames are about 1.02 s, just over the second for which the data is kept.
  test::step_frames(*world, 61);
  EXPECT_FALSE(resources.holds("Fields/Farm0"));
  EXPECT_TRUE(resources.holds("Fields/Farm1")) << "the field in play is kept";
}

TEST(NextLevel, TheShopZonesStayShutWhileTheDeckRidesAndTheUpgradeZoneGuidesOnLevelTwo) {
  auto world = completed_first_level();
  // The level's DECK field refers to the object, and get<DECK>() fetches the component on it. The
  // reference stays good through the ride, because the deck is moved and not rebuilt.
  const DECK& deck = *LevelManager::Instance()->currentLevel->DECK->get<DECK>();
  // A zone is open when its collider is enabled.
  const auto zone_on = [](const Ref<Object>& zone) { return zone->get<BoxCollider>()->enabled(); };
  ASSERT_TRUE(zone_on(deck.upgradeShop) && zone_on(deck.harvesterShop));
  EXPECT_FALSE(deck.upgradeShop->get<Shop>()->tutorialPointer->active_self()) << "not on the first level";

  LevelManager::Instance()->NextLevel();
  EXPECT_FALSE(zone_on(deck.upgradeShop));
  EXPECT_FALSE(zone_on(deck.harvesterShop));
  EXPECT_TRUE(deck.upgradeShop->get<Shop>()->tutorialPointer->active_self())
      << "level two guides to upgrades";
  EXPECT_FALSE(deck.harvesterShop->get<Shop>()->tutorialPointer->active_self());

  // 150 frames are 2.5 s, still within the ride. The next 40 bring it to about 3.17 s, past the
  // end.
  test::step_frames(*world, 150);
  EXPECT_FALSE(zone_on(deck.upgradeShop)) << "still riding";
  test::step_frames(*world, 40);
  EXPECT_TRUE(zone_on(deck.upgradeShop));
  EXPECT_TRUE(zone_on(deck.harvesterShop));
}

// Both travel the same 100 units, so at one moment late in the ride the water has arrived while
// the deck is still short of its mark.
TEST(NextLevel, TheWaterTravelsHalfASecondFasterThanTheDeck) {
  auto world = completed_first_level();
  Level& level = *LevelManager::Instance()->currentLevel;
  const float waterX = level.water->position().x;
  const float deckX = level.DECK->transform().position().x;
  LevelManager::Instance()->NextLevel();
  test::step_frames(*world, 152);  // 2.53 s
  EXPECT_FLOAT_EQ(level.water->position().x, waterX + 100.0f);
  EXPECT_LT(level.DECK->transform().position().x, deckX + 100.0f);
}

// The shop, camera and effect anchors do not hang from the deck, so each advance has to shift them
// by the same 100 units. One left out would stay behind by 100 more at each level.
TEST(NextLevel, ThreeAdvancesMoveEveryAnchor300AndWrapTheFieldTemplates) {
  auto world = completed_first_level();
  GameplayCamera& camera = *GameplayCamera::Instance();
  // Plain pointers are enough, because the advances move these objects and do not replace them.
  const std::vector<Transform*> anchors = {camera.ShopOutPosition.get(),
                                           camera.ShopPosition.get(),
                                           camera.upgradeOutPosition.get(),
                                           camera.upgradeInPosition.get(),
                                           UpgradeShop::Instance()->upgradeShopIn.get(),
                                           UpgradeShop::Instance()->upgradeShopOut.get(),
                                           HarvesterShop::Instance()->harvesterShopOut.get(),
                                           HarvesterShop::Instance()->harvesterShopIn.get(),
                                           References::Instance()->shopHarvesterPosition.get(),
                                           &EffectsManager::Instance()->speedUpgradeEffect->transform(),
                                           &EffectsManager::Instance()->spikeUpgradeEffect->transform()};
  std::vector<float> before;
  for (Transform* anchor : anchors) before.push_back(anchor->position().x);

  std::vector<std::string> fields;
  for (int i = 0; i < 3; ++i) {
    // The field follows the profile's index, which is 1 after the first completion: 1 % 3 gives
    // Farm 1, 2 % 3 gives Farm 2 and 3 % 3 gives Farm 0.
    LevelManager::Instance()->NextLevel();
    fields.push_back(LevelManager::Instance()->currentLevel->newFarmField->name());
    test::step_frames(*world, 190);
    UserPrefs::Instance().LevelIndex() += 1;  // as each level's completion would
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Farm 1", "Farm 2", "Farm 0"}))
      << "three templates, then again";
  // The total shift is kept across advances: 3 times 100.
  EXPECT_EQ(LevelManager::Instance()->increase, 300);
  for (std::size_t i = 0; i < anchors.size(); ++i)
    EXPECT_NEAR(anchors[i]->position().x, before[i] + 300.0f, 1e-3f) << anchors[i]->object().name();
}

// Where `point` shows through the camera the player looks through: on the screen and in front of it.
bool in_view(World& world, Vec3 point) {
  const Camera* camera = Camera::main(world);
  // With no main camera nothing is in view.
  if (!camera) return false;
  const Screen& screen = world.service<Screen>();
  const Vec3 at = camera->world_to_screen(point);
  // The z of a screen point is its distance in front of the camera. A point behind the camera can
  // still land within the screen's width and height, so z has to be checked too. Points on the
  // edge count as visible.
  return at.z > 0.0f && at.x >= 0.0f && at.x <= static_cast<float>(screen.width()) && at.y >= 0.0f &&
         at.y <= static_cast<float>(screen.height());
}

TEST(NextLevel, EveryCompletionsConfettiShowsWhereThePlayerLooks) {
  auto world = test::started_game();
  // One confetti object serves each completion, so it has to be carried along with the deck. Left
  // at its first place, it would be out of view from the second level on.
  const Transform& confetti = world->find("Confetti")->transform();
  for (int completion = 1; completion <= 3; ++completion) {
    SCOPED_TRACE("completion " + std::to_string(completion));
    // The first completion happens on the level already started, so only the later ones need an
    // advance before them.
    if (completion > 1) {
      LevelManager::Instance()->NextLevel();
      test::step_frames(*world, 190);  // the deck's ride, the harvester on it
    }
    LevelManager& levels = *LevelManager::Instance();
    // farmCount starts at zero, so the first completion takes its target from entry 0. Setting the
    // count to exactly that target is enough to complete.
    const float target = static_cast<float>(levels.farmCount[static_cast<std::size_t>(completion - 1)]);
    levels.collectionCount = target;
    GameManager::Instance()->LevelCompleted(target);
    // Checked before a frame is stepped: the confetti plays at once, while the win canvas waits
    // its 2 s.
    EXPECT_TRUE(world->find("Confetti")->get<ParticleEffect>()->is_playing());
    EXPECT_TRUE(in_view(*world, confetti.position()))
        << "confetti at x " << confetti.position().x << ", the harvester at x "
        << levels.currentLevel->truck->transform().position().x;
    test::step_frames(*world, 125);  // the win canvas up
  }
}

// Both distances are measured from where the deck stands, not from the level number: 250 + 93 =
// 343 for the field and 250 + 100 = 350 for the deck.
TEST(NextLevel, ADeckAt250PlacesTheFieldAt343AndEndsAt350) {
  auto world = completed_first_level();
  Level& level = *LevelManager::Instance()->currentLevel;
  Transform& deck = level.DECK->transform();
  deck.set_position({250.0f, deck.position().y, deck.position().z});
  LevelManager::Instance()->NextLevel();
  EXPECT_FLOAT_EQ(level.newFarmField->transform().position().x, 343.0f);
  test::step_frames(*world, 190);
  EXPECT_FLOAT_EQ(deck.position().x, 350.0f);
}

// However long the frame, the ride first writes its starting position and only then moves on. A
// step longer than the ride ends exactly on the target and does not carry the deck past it.
TEST(NextLevel, AFrameLongerThanTheRideTakesTwoSteps) {
  auto world = completed_first_level();
  Transform& deck = LevelManager::Instance()->currentLevel->DECK->transform();
  const float start = deck.position().x;
  world->step(3.5);  // the advance comes inside a frame of 3.5 s
  LevelManager::Instance()->NextLevel();
  EXPECT_FLOAT_EQ(deck.position().x, start) << "the first step writes the start";
  // This one step is longer than the whole ride, so the deck goes from start to end in it.
  world->step(3.5);
  EXPECT_FLOAT_EQ(deck.position().x, start + 100.0f) << "the second the target";
  EXPECT_EQ(LevelManager::Instance()->increase, 100);
}

}  // namespace
}  // namespace fh::game
