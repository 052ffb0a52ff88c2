// The deck's ride to the next field as a player meets it on the real game scene: the level completed,
// the harvester driven with the stick wherever the player likes (into either shop's stand too), NEXT
// FIELD pressed on the win screen with no ad to show, and the stick held or let go, or something bought
// and the shop left, while the deck rides. The harvester (the one bought, or the fresh copy the harvester
// shop drives out) keeps its place beside the deck with its load, lands on the next field or the deck, the
// camera goes along without a leap, and the harvester drives again once the ride is over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/shop.h"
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
// A shop flight takes the camera across a deck's length and on to the next deck in 0.6 s: a few units a
// frame. Following a harvester that moves out of a stand is slower still.
constexpr float kLongestCameraStep = 5.0f;

// The camera's longest move in one frame, over the frames it is watched.
struct CameraSteps {
  const Transform& camera;
  Vec3 was = camera.position();
  float longest = 0.0f;
  void watch() {
    longest = std::max(longest, glm::distance(camera.position(), was));
    was = camera.position();
  }
};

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

// A visit to one of the deck's shops that lasts into the ride: what is bought in it while the deck rides,
// if anything, then BACK.
struct ShopRide {
  const char* name;
  bool upgradeShop;
  int coins;
  const char* buy;        // the control pressed, or null
  const char* harvester;  // the one that drives out
};

const ShopRide kShopRides[] = {
    {"the upgrade shop, left", true, 0, nullptr, "Harvester"},
    {"the upgrade shop, a speed upgrade bought", true, 100, "UpgradeShop.OnClickSpeedUpgrade", "Harvester"},
    {"the harvester shop, left: a fresh copy drives out", false, 0, nullptr, "Harvester"},
    {"the harvester shop, the Reaper bought", false, 300, "HarvesterShop.OnClickBuy(1)", "Reaper"},
};

// Where each item of the load lies, seen from the harvester: a load that rides with it keeps these.
std::vector<Vec3> load_as_seen_from_the_harvester() {
  HarvesterManager& current = *HarvesterManager::Instance();
  std::vector<Vec3> seen;
  for (const Transform* item : current.CollectedMaterialsParent->children())
    seen.push_back(current.transform().inverse_transform_point(item->position()));
  return seen;
}

TEST(DeckRide, AShopLeftWhileTheDeckRidesLetsTheHarvesterOutOnTheNextDeck) {
  for (const ShopRide& ride : kShopRides) {
    SCOPED_TRACE(ride.name);
    auto world = no_ad_world();
    ASSERT_TRUE(ads_started(*world));
    ASSERT_TRUE(test::harvest(*world, 2));
    Level& level = *LevelManager::Instance()->currentLevel;
    LevelManager& levels = *LevelManager::Instance();
    levels.collectionCount = static_cast<float>(levels.farmCount[0]);
    GameManager::Instance()->LevelCompleted(levels.collectionCount);

    // Into a stand before the win screen, then NEXT FIELD over the shop's screen.
    ASSERT_TRUE(test::enter_shop(*world, ride.upgradeShop ? test::upgrade_zone() : test::harvester_zone()));
    const std::vector<Vec3> load = load_as_seen_from_the_harvester();
    ASSERT_GE(load.size(), 2u);
    ASSERT_TRUE(step_until(
        *world, [] { return UIManager::Instance()->winCanvas->active_self(); }, 240));
    const float deckX = level.DECK->transform().position().x;
    Button* nextField = test::control(*world, "AdsManager.showInstertitial");
    ASSERT_TRUE(nextField);
    ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
    test::step_frames(*world, 30);
    UserPrefs::Instance().Coins() = ride.coins;
    if (ride.buy) {
      Button* buy = test::control(*world, ride.buy);
      ASSERT_TRUE(buy);
      ASSERT_TRUE(test::press_in_frame(*world, {buy}));
    }
    test::step_frames(*world, 30);
    ASSERT_GT(level.DECK->transform().position().x, deckX + 10.0f) << "riding";
    ASSERT_LT(level.DECK->transform().position().x, deckX + 90.0f);

    // Back out of the shop halfway over the water. The camera goes with the harvester, in flight or
    // following, and never leaps: its longest step in a frame stays that of a shop flight across the deck.
    Button* back = test::control(*world, ride.upgradeShop ? "UpgradeShop.OnClickBackUpgradeShop"
                                                          : "HarvesterShop.OnClickBackHarvesterShop");
    ASSERT_TRUE(back);
    Transform& camera = GameplayCamera::Instance()->transform();
    CameraSteps steps{camera};
    ASSERT_TRUE(test::press_in_frame(*world, {back}));
    steps.watch();
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return !level.DECK->get<BoxCollider>()->enabled();
        },
        240));
    for (int frame = 0; frame < 60 && !GameplayCamera::Instance()->follow; ++frame) {
      world->step(kFrame);
      steps.watch();
    }
    test::wait_for_control(*world);
    world->step(kFrame);
    steps.watch();
    const Vec3 deckEnd = level.DECK->transform().position();
    ASSERT_FLOAT_EQ(deckEnd.x, deckX + 100.0f);

    HarvesterManager& out = *HarvesterManager::Instance();
    EXPECT_EQ(out.object().name(), ride.harvester);
    EXPECT_EQ(level.truck.get(), &out.object());
    const Vec3 landed = harvester().position();
    const Vec3 exit = ride.upgradeShop ? UpgradeShop::Instance()->upgradeShopOut->local_position()
                                       : HarvesterShop::Instance()->harvesterShopOut->local_position();
    EXPECT_NEAR(landed.x, exit.x, 0.01f) << "out of the stand on the deck that arrived";
    EXPECT_NEAR(landed.z, exit.z, 0.01f);
    EXPECT_NEAR(landed.y, kGroundHeight, 0.01f);
    EXPECT_GE(landed.x, deckEnd.x - kGroundHalfWidth);
    EXPECT_LE(landed.x, deckEnd.x + kGroundHalfWidth) << "not left behind over the water";
    const std::vector<Vec3> carried = load_as_seen_from_the_harvester();
    ASSERT_EQ(carried.size(), load.size()) << "the load came along";
    for (std::size_t i = 0; i < load.size(); ++i)
      EXPECT_NEAR(glm::distance(carried[i], load[i]), 0.0f, 0.1f)
          << "item " << i << " is where it lay in the bin";

    GameplayCamera& view = *GameplayCamera::Instance();
    EXPECT_TRUE(view.follow) << "the camera follows the harvester again";
    EXPECT_NEAR(glm::distance(camera.position(), landed + view.offset), 0.0f, 0.01f);
    EXPECT_LT(steps.longest, kLongestCameraStep) << "the camera leapt";
    EXPECT_FALSE((ride.upgradeShop ? test::upgrade_zone() : test::harvester_zone()).isInShop)
        << "driving out re-arms the zone";

    test::drive_until(
        *world, landed + Vec3(0.0f, 0.0f, 6.0f), [] { return false; }, 30);
    const Vec3 drove = harvester().position() - landed;
    EXPECT_GT(std::hypot(drove.x, drove.z), 1.0f) << "the stick drives after the ride";
  }
}

// NEXT FIELD pressed while the harvester is still gliding into a stand it has just driven into, a frame
// or most of the move after the entry; BACK then pressed while the deck rides or once it has arrived.
struct EntryRide {
  const char* name;
  bool upgradeShop;
  int framesIntoMove;
  bool backWhileRiding;
};

const EntryRide kEntryRides[] = {
    {"the upgrade shop, pressed a frame into the move, left riding", true, 1, true},
    {"the upgrade shop, pressed near the move's end, left arrived", true, 30, false},
    {"the harvester shop, pressed a frame into the move, left arrived", false, 1, false},
    {"the harvester shop, pressed near the move's end, left riding", false, 30, true},
};

TEST(DeckRide, AHarvesterGlidingIntoAStandWhenTheDeckSetsOffRidesInThatStand) {
  for (const EntryRide& ride : kEntryRides) {
    SCOPED_TRACE(ride.name);
    auto world = no_ad_world();
    ASSERT_TRUE(ads_started(*world));
    Level& level = *LevelManager::Instance()->currentLevel;
    LevelManager& levels = *LevelManager::Instance();
    levels.collectionCount = static_cast<float>(levels.farmCount[0]);
    GameManager::Instance()->LevelCompleted(levels.collectionCount);
    ASSERT_TRUE(step_until(
        *world, [] { return UIManager::Instance()->winCanvas->active_self(); }, 240));

    // Into the zone with the win screen up, and NEXT FIELD while the harvester glides into the stand.
    Shop& zone = ride.upgradeShop ? test::upgrade_zone() : test::harvester_zone();
    ASSERT_TRUE(test::drive_until(*world, zone.transform().position(), [&] { return zone.isInShop; }));
    test::step_frames(*world, ride.framesIntoMove);
    const UIManager& ui = *UIManager::Instance();
    const Ref<Object> screen = ride.upgradeShop ? ui.upgradeShopUI : ui.harvesterShopUI;
    ASSERT_FALSE(screen->active_self()) << "still on the way into the stand";
    ASSERT_TRUE(HarvesterManager::Instance()->harvesterController->isCoroutineRunning);
    const Vec3 deckAt = level.DECK->transform().position();
    const Ref<Transform> stand = ride.upgradeShop ? UpgradeShop::Instance()->upgradeShopIn
                                                  : HarvesterShop::Instance()->harvesterShopIn;
    const Vec3 standAt = stand->local_position();
    Button* nextField = test::control(*world, "AdsManager.showInstertitial");
    ASSERT_TRUE(nextField);
    Transform& camera = GameplayCamera::Instance()->transform();
    CameraSteps steps{camera};
    ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
    steps.watch();
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return !ui.winCanvas->active_self();
        },
        5))
        << "NEXT FIELD with no ad advances";

    // The move ends in the stand as the deck has carried it so far, and rides on in it.
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return !HarvesterManager::Instance()->harvesterController->isCoroutineRunning;
        },
        60));
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return screen->active_self();
        },
        30))
        << "the shop's screen opens";
    world->step(kFrame);
    steps.watch();
    const Vec3 riddenSoFar = level.DECK->transform().position() - deckAt;
    ASSERT_GT(riddenSoFar.x, 1.0f) << "riding";
    ASSERT_LT(riddenSoFar.x, 90.0f);
    EXPECT_NEAR(glm::distance(harvester().position(), standAt + riddenSoFar), 0.0f, 0.01f)
        << "in the stand the deck carries";

    Button* back = test::control(*world, ride.upgradeShop ? "UpgradeShop.OnClickBackUpgradeShop"
                                                          : "HarvesterShop.OnClickBackHarvesterShop");
    ASSERT_TRUE(back);
    if (ride.backWhileRiding) {
      ASSERT_TRUE(test::press_in_frame(*world, {back}));
      steps.watch();
    }
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return !level.DECK->get<BoxCollider>()->enabled();
        },
        240));
    const Vec3 deckEnd = level.DECK->transform().position();
    ASSERT_FLOAT_EQ(deckEnd.x, deckAt.x + 100.0f);
    if (!ride.backWhileRiding) {
      world->step(kFrame);
      steps.watch();
      EXPECT_NEAR(glm::distance(harvester().position(), stand->local_position()), 0.0f, 0.01f)
          << "in the stand on the deck that arrived";
      EXPECT_NEAR(stand->local_position().x, standAt.x + 100.0f, 0.01f);
      ASSERT_TRUE(test::press_in_frame(*world, {back}));
      steps.watch();
    }
    for (int frame = 0; frame < 60 && !GameplayCamera::Instance()->follow; ++frame) {
      world->step(kFrame);
      steps.watch();
    }
    test::wait_for_control(*world);
    world->step(kFrame);
    steps.watch();

    const Vec3 landed = harvester().position();
    const Vec3 exit = ride.upgradeShop ? UpgradeShop::Instance()->upgradeShopOut->local_position()
                                       : HarvesterShop::Instance()->harvesterShopOut->local_position();
    EXPECT_NEAR(landed.x, exit.x, 0.01f) << "out of the stand on the deck that arrived";
    EXPECT_NEAR(landed.z, exit.z, 0.01f);
    EXPECT_NEAR(landed.y, kGroundHeight, 0.01f);
    EXPECT_GE(landed.x, deckEnd.x - kGroundHalfWidth);
    EXPECT_LE(landed.x, deckEnd.x + kGroundHalfWidth) << "not left behind over the water";
    GameplayCamera& view = *GameplayCamera::Instance();
    EXPECT_TRUE(view.follow) << "the camera follows the harvester again";
    EXPECT_NEAR(glm::distance(camera.position(), landed + view.offset), 0.0f, 0.01f);
    EXPECT_LT(steps.longest, kLongestCameraStep) << "the camera leapt";

    test::drive_until(
        *world, landed + Vec3(0.0f, 0.0f, 6.0f), [] { return false; }, 30);
    const Vec3 drove = harvester().position() - landed;
    EXPECT_GT(std::hypot(drove.x, drove.z), 1.0f) << "the stick drives after the ride";
  }
}

// NEXT FIELD pressed first, a few units short of a stand, and the stick then held for the stand through
// the ride: the carried harvester does not drive, so it keeps its place beside the deck and no shop opens.
TEST(DeckRide, AStandCannotBeDrivenIntoWhileTheDeckRides) {
  for (const bool upgradeShop : {true, false}) {
    SCOPED_TRACE(upgradeShop ? "the upgrade shop" : "the harvester shop");
    auto world = no_ad_world();
    ASSERT_TRUE(ads_started(*world));
    Level& level = *LevelManager::Instance()->currentLevel;
    LevelManager& levels = *LevelManager::Instance();
    levels.collectionCount = static_cast<float>(levels.farmCount[0]);
    GameManager::Instance()->LevelCompleted(levels.collectionCount);
    ASSERT_TRUE(step_until(
        *world, [] { return UIManager::Instance()->winCanvas->active_self(); }, 240));

    Shop& zone = upgradeShop ? test::upgrade_zone() : test::harvester_zone();
    const Vec3 zoneAt = zone.transform().position();
    const Vec3 short_of = zoneAt + Vec3(upgradeShop ? 7.0f : -7.0f, 0.0f, 0.0f);
    ASSERT_TRUE(test::drive_until(*world, Vec3(short_of.x, kGroundHeight, short_of.z), [&] {
      const Vec3 to = short_of - harvester().position();
      return std::hypot(to.x, to.z) < 1.0f;
    }));
    test::step_frames(*world, 10);
    ASSERT_FALSE(zone.isInShop);
    Button* nextField = test::control(*world, "AdsManager.showInstertitial");
    ASSERT_TRUE(nextField);
    ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
    const UIManager& ui = *UIManager::Instance();
    ASSERT_TRUE(step_until(
        *world, [&] { return !ui.winCanvas->active_self(); }, 5))
        << "NEXT FIELD with no ad advances";
    const Vec3 besideDeck = harvester().position() - level.DECK->transform().position();

    const Ref<Object> screen = upgradeShop ? ui.upgradeShopUI : ui.harvesterShopUI;
    bool entered = false;
    float farthestOff = 0.0f;
    for (int frame = 0; frame < 240 && level.DECK->get<BoxCollider>()->enabled(); ++frame) {
      const Vec3 to = zone.transform().position() - harvester().position();
      stick().set_axis_input(glm::normalize(Vec2(to.x, to.z)));
      world->step(kFrame);
      entered = entered || zone.isInShop || screen->active_self();
      if (HarvesterManager::Instance()->harvesterController->carried)
        farthestOff =
            std::max(farthestOff,
                     glm::distance(harvester().position() - level.DECK->transform().position(), besideDeck));
    }
    stick().set_axis_input(Vec2(0.0f));
    ASSERT_FALSE(level.DECK->get<BoxCollider>()->enabled()) << "the ride is over";
    EXPECT_FALSE(entered) << "no shop entered during the ride";
    EXPECT_LT(farthestOff, 0.05f) << "kept its place beside the deck while carried";
  }
}

// BACK pressed in a shop just before the win screen comes up, and NEXT FIELD pressed at once, while the
// harvester is still driving out of the stand: it comes out on the deck that rides, the camera with it.
TEST(DeckRide, AHarvesterDrivingOutOfAStandWhenTheDeckSetsOffComesOutOnTheRidingDeck) {
  for (const bool upgradeShop : {true, false}) {
    SCOPED_TRACE(upgradeShop ? "the upgrade shop" : "the harvester shop");
    auto world = no_ad_world();
    ASSERT_TRUE(ads_started(*world));
    Level& level = *LevelManager::Instance()->currentLevel;
    ASSERT_TRUE(test::enter_shop(*world, upgradeShop ? test::upgrade_zone() : test::harvester_zone()));
    LevelManager& levels = *LevelManager::Instance();
    levels.collectionCount = static_cast<float>(levels.farmCount[0]);
    GameManager::Instance()->LevelCompleted(levels.collectionCount);
    // The win screen comes 2 s after the completion: BACK a few frames before.
    test::step_frames(*world, 112);
    const UIManager& ui = *UIManager::Instance();
    ASSERT_FALSE(ui.winCanvas->active_self());
    Button* back = test::control(*world, upgradeShop ? "UpgradeShop.OnClickBackUpgradeShop"
                                                     : "HarvesterShop.OnClickBackHarvesterShop");
    ASSERT_TRUE(back);
    Transform& camera = GameplayCamera::Instance()->transform();
    CameraSteps steps{camera};
    ASSERT_TRUE(test::press_in_frame(*world, {back}));
    steps.watch();
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return ui.winCanvas->active_self();
        },
        30));
    ASSERT_TRUE(HarvesterManager::Instance()->harvesterController->isCoroutineRunning) << "still driving out";
    const float deckX = level.DECK->transform().position().x;
    Button* nextField = test::control(*world, "AdsManager.showInstertitial");
    ASSERT_TRUE(nextField);
    ASSERT_TRUE(test::press_in_frame(*world, {nextField}));
    steps.watch();
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          steps.watch();
          return !level.DECK->get<BoxCollider>()->enabled();
        },
        240));
    world->step(kFrame);
    steps.watch();
    const Vec3 deckEnd = level.DECK->transform().position();
    ASSERT_FLOAT_EQ(deckEnd.x, deckX + 100.0f);
    const Vec3 landed = harvester().position();
    const Vec3 exit = upgradeShop ? UpgradeShop::Instance()->upgradeShopOut->local_position()
                                  : HarvesterShop::Instance()->harvesterShopOut->local_position();
    EXPECT_NEAR(landed.x, exit.x, 0.01f) << "out of the stand on the deck that arrived";
    EXPECT_NEAR(landed.z, exit.z, 0.01f);
    GameplayCamera& view = *GameplayCamera::Instance();
    EXPECT_TRUE(view.follow);
    EXPECT_NEAR(glm::distance(camera.position(), landed + view.offset), 0.0f, 0.01f);
    EXPECT_LT(steps.longest, kLongestCameraStep) << "the camera leapt";
  }
}

}  // namespace
}  // namespace fh::game
