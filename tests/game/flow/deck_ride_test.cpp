// The deck's ride to the next field as a player meets it on the real game scene: the level completed,
// the harvester driven with the stick wherever the player likes (into the upgrade shop's stand too), NEXT
// FIELD pressed on the win screen with no ad to show, and the stick held or let go, or the shop left, while
// the deck rides. The harvester keeps its place beside the deck, lands on the next field or the deck, and
// drives again once the ride is over.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/game_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/shop/upgrade_shop.h"
#include "platform/ads.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

using test::kFrame;

// The height the harvester drives at, on the field's ground and on the deck alike.
constexpr float kGroundHeight = 5.12f;
// The ground around the deck: the deck z -16..0 and its field z 0..60, both x -22..22 from the deck.
constexpr float kGroundHalfWidth = 22.0f;
constexpr float kNearEdge = -16.0f;
constexpr float kFarEdge = 60.0f;

// The game scene with an ad network that fills nothing: NEXT FIELD advances with no ad.
std::unique_ptr<World> no_ad_world() {
  auto world = test::game_world();
  world->set_scene_builder([](World& w) {
    app::build_game_scene(w);
    AdNetworkSettings settings;
    settings.fill_rate = 0.0;
    w.service<Ads>().configure(settings);
  });
  return world;
}

bool step_until(World& world, const std::function<bool()>& done, int most) {
  for (int i = 0; i < most && !done(); ++i) world.step(kFrame);
  return done();
}

// The ads manager up and its first interstitial answered, so that the win screen's press is heard.
bool ads_started(World& world) {
  return step_until(
      world,
      [&] {
        for (const std::string& line : test::journal_summary(world))
          if (line == "game_analytics:design:iAd:NoInventory") return true;
        return false;
      },
      600);
}

Transform& harvester() {
  return HarvesterManager::Instance()->transform();
}

Joystick& stick() {
  return *References::Instance()->joystick;
}

struct Ride {
  const char* name;
  Vec3 driveTo;    // where the player drives between the completing sale and the win screen
  Vec2 heldStick;  // the stick through the ride
};

const Ride kRides[] = {
    {"in the field, the stick let go", {0.0f, kGroundHeight, 18.0f}, {0.0f, 0.0f}},
    {"in the field, steering against the ride", {0.0f, kGroundHeight, 18.0f}, {-1.0f, 0.0f}},
    {"in the field, steering with the ride", {-10.0f, kGroundHeight, 30.0f}, {1.0f, 0.0f}},
    {"on the deck, steering for the field", {8.0f, kGroundHeight, -11.0f}, {0.0f, 1.0f}},
};

TEST(DeckRide, TheHarvesterRidesToTheNextFieldWhereverItStandsAndDrivesAgainAfter) {
  for (const Ride& ride : kRides) {
    SCOPED_TRACE(ride.name);
    auto world = no_ad_world();
    ASSERT_TRUE(ads_started(*world));
    Level& level = *LevelManager::Instance()->currentLevel;
    LevelManager& levels = *LevelManager::Instance();
    levels.collectionCount = static_cast<float>(levels.farmCount[0]);
    GameManager::Instance()->LevelCompleted(levels.collectionCount);

    // Off the sell area while the confetti flies, then the win screen.
    test::drive_until(*world, ride.driveTo, [&] {
      const Vec3 to = ride.driveTo - harvester().position();
      return std::hypot(to.x, to.z) < 1.0f;
    });
    ASSERT_TRUE(step_until(
        *world, [] { return UIManager::Instance()->winCanvas->active_self(); }, 240));
    const Vec3 deckAt = level.DECK->transform().position();
    Button* nextField = test::control(*world, "AdsManager.showInstertitial");
    ASSERT_TRUE(nextField);
    stick().set_axis_input(ride.heldStick);
    ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
    ASSERT_TRUE(step_until(
        *world, [] { return !UIManager::Instance()->winCanvas->active_self(); }, 5))
        << "NEXT FIELD with no ad advances";
    // The frame the ride starts in: the deck has not moved yet.
    ASSERT_FLOAT_EQ(level.DECK->transform().position().x, deckAt.x);
    const Vec3 rideFrom = harvester().position();
    ASSERT_EQ(rideFrom.z > 0.0f, ride.driveTo.z > 0.0f) << "in the field or on the deck, as driven";

    // Through the ride: the deck ends 100 along x and its own floor goes.
    ASSERT_TRUE(step_until(
        *world, [&] { return !level.DECK->get<BoxCollider>()->enabled(); }, 240));
    stick().set_axis_input(Vec2(0.0f));
    world->step(kFrame);
    const Vec3 deckEnd = level.DECK->transform().position();
    ASSERT_FLOAT_EQ(deckEnd.x, deckAt.x + 100.0f);

    const Vec3 landed = harvester().position();
    EXPECT_NEAR(landed.x, rideFrom.x + 100.0f, 0.05f) << "kept its place beside the deck";
    EXPECT_NEAR(landed.z, rideFrom.z, 0.05f);
    EXPECT_NEAR(landed.y, kGroundHeight, 0.01f) << "neither sunk nor lifted by the ride";
    EXPECT_GE(landed.x, deckEnd.x - kGroundHalfWidth);
    EXPECT_LE(landed.x, deckEnd.x + kGroundHalfWidth);
    EXPECT_GE(landed.z, kNearEdge);
    EXPECT_LE(landed.z, kFarEdge) << "on the next field or the deck, not over the water";

    // The player's again: the stick drives it on the new ground.
    test::drive_until(
        *world, landed + Vec3(0.0f, 0.0f, 6.0f), [] { return false; }, 30);
    const Vec3 drove = harvester().position() - landed;
    EXPECT_GT(std::hypot(drove.x, drove.z), 1.0f) << "the stick drives after the ride";
  }
}

TEST(DeckRide, TheUpgradeShopLeftWhileTheDeckRidesLetsTheHarvesterOutOnTheNextDeck) {
  auto world = no_ad_world();
  ASSERT_TRUE(ads_started(*world));
  Level& level = *LevelManager::Instance()->currentLevel;
  LevelManager& levels = *LevelManager::Instance();
  levels.collectionCount = static_cast<float>(levels.farmCount[0]);
  GameManager::Instance()->LevelCompleted(levels.collectionCount);

  // Into a stand before the win screen, then NEXT FIELD over the shop's screen.
  ASSERT_TRUE(test::enter_shop(*world, test::upgrade_zone()));
  ASSERT_TRUE(step_until(
      *world, [] { return UIManager::Instance()->winCanvas->active_self(); }, 240));
  const float deckX = level.DECK->transform().position().x;
  Button* nextField = test::control(*world, "AdsManager.showInstertitial");
  ASSERT_TRUE(nextField);
  ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
  test::step_frames(*world, 60);
  ASSERT_GT(level.DECK->transform().position().x, deckX + 10.0f) << "riding";
  ASSERT_LT(level.DECK->transform().position().x, deckX + 90.0f);

  // Back out of the shop halfway over the water.
  Button* back = test::control(*world, "UpgradeShop.OnClickBackUpgradeShop");
  ASSERT_TRUE(back);
  ASSERT_TRUE(test::press_in_frame(*world, {back}));
  ASSERT_TRUE(step_until(
      *world, [&] { return !level.DECK->get<BoxCollider>()->enabled(); }, 240));
  test::wait_for_control(*world);
  const Vec3 deckEnd = level.DECK->transform().position();
  ASSERT_FLOAT_EQ(deckEnd.x, deckX + 100.0f);

  const Vec3 landed = harvester().position();
  const Vec3 out = UpgradeShop::Instance()->upgradeShopOut->local_position();
  EXPECT_NEAR(landed.x, out.x, 0.01f) << "out of the stand on the deck that arrived";
  EXPECT_NEAR(landed.z, out.z, 0.01f);
  EXPECT_NEAR(landed.y, kGroundHeight, 0.01f);
  EXPECT_GE(landed.x, deckEnd.x - kGroundHalfWidth);
  EXPECT_LE(landed.x, deckEnd.x + kGroundHalfWidth) << "not left behind over the water";
  EXPECT_TRUE(GameplayCamera::Instance()->follow) << "the camera follows the harvester again";

  test::drive_until(
      *world, landed + Vec3(0.0f, 0.0f, 6.0f), [] { return false; }, 30);
  const Vec3 drove = harvester().position() - landed;
  EXPECT_GT(std::hypot(drove.x, drove.z), 1.0f) << "the stick drives after the ride";
}

}  // namespace
}  // namespace fh::game
