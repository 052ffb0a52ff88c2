// The deck's shop zones: the harvester's frame driving in takes the stick, parks the harvester, swings
// the camera and opens the screen 0.6 s later; anything leaving re-arms the zone; the deck keeps both
// zones shut while it rides; the guidance pointers show on the second level only.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/shop/deck.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/shop.h"
#include "game/shop/upgrade_shop.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

// Counts over the whole journal since the world was made, so asking again after more frames shows
// whether anything was sent a second time.
long times_sent(World& world, const std::string& name) {
  const std::vector<std::string> sent = test::design_events(world);
  return std::count(sent.begin(), sent.end(), name);
}

// Steers for the zone's centre until the zone raises isInShop. The default of 300 frames is five
// seconds of game time; running out of them returns false.
bool drive_onto(World& world, Shop& zone, int frames = 300) {
  return test::drive_until(
      world, zone.transform().position(), [&] { return zone.isInShop; }, frames);
}

TEST(ShopZone, TheTutorialPointersShowOnTheSecondLevelOnly) {
  // Index 1 is the second level. 0 and 2 are its neighbours on either side, and 7 is far past it,
  // so a test for "1 or later" would fail here as well.
  for (const int levelIndex : {0, 1, 2, 7}) {
    SCOPED_TRACE("level index " + std::to_string(levelIndex));
    auto world = test::started_game(test::store_with({{"levelIndex", levelIndex}}));
    world->step(test::kFrame);  // the zones' first frame
    for (Shop* zone : {&test::upgrade_zone(), &test::harvester_zone()})
      EXPECT_EQ(zone->tutorialPointer->active_self(), levelIndex == 1) << zone->object().name();
  }
}

struct Entry {
  const char* name;
  bool upgrade;
  const char* event;
};

TEST(ShopZone, EnteringParksTheHarvesterAndOpensTheScreenAsTheCameraArrives) {
  const Entry cases[] = {
      {"upgrade shop", true, "UpgradeMenu:Entered"},
      {"harvester shop", false, "ShopMenu:Entered"},
  };
  // Each case gets a new world, because the event counts and the parked harvester of one visit
  // would spoil the next.
  for (const Entry& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = test::started_game();
    Shop& zone = c.upgrade ? test::upgrade_zone() : test::harvester_zone();
    UIManager& ui = *UIManager::Instance();
    const Ref<Object> screen = c.upgrade ? ui.upgradeShopUI : ui.harvesterShopUI;
    GameplayCamera& camera = *GameplayCamera::Instance();
    const Ref<Transform> view = c.upgrade ? camera.upgradeInPosition : camera.ShopPosition;
    const Ref<Transform> stand =
        c.upgrade ? UpgradeShop::Instance()->upgradeShopIn : HarvesterShop::Instance()->harvesterShopIn;

    // The drive stops as soon as the flag is seen, so the checks that follow look at the moment of
    // entry, well before the delay has run.
    ASSERT_TRUE(drive_onto(*world, zone));
    EXPECT_EQ(times_sent(*world, c.event), 1);
    EXPECT_FALSE(HUD::Instance()->levelUI->active_self()) << "the level panel goes at the entry";
    EXPECT_FALSE(camera.follow);
    EXPECT_FALSE(HarvesterManager::Instance()->harvesterController->joystick) << "the stick is taken";

    // 0.6 s: the screen is not up a frame before, and is in the frame the delay runs out.
    test::step_frames(*world, 35);
    // At 1/60 s a frame, 0.6 s is 36 frames. 35 steps stop one short, and the two below make 37,
    // which leaves a frame for rounding in the summed time.
    EXPECT_FALSE(screen->active_self());
    test::step_frames(*world, 2);
    EXPECT_TRUE(screen->active_self());
    // World positions are compared with the markers' local ones, so an offset on a marker's parent
    // does not count in where the harvester and the camera end up.
    EXPECT_EQ(HarvesterManager::Instance()->transform().position(), stand->local_position());
    EXPECT_EQ(camera.transform().position(), view->local_position());

    // Standing in the zone (and being pushed about in it) opens nothing more.
    test::step_frames(*world, 60);
    EXPECT_EQ(times_sent(*world, c.event), 1);
  }
}

TEST(ShopZone, TheHarvesterShopOpensOnTheEquippedCardAlone) {
  // store_with writes keys as given, so the colon and the trailing space are part of this one.
  auto world = test::started_game(test::store_with({{"ReaperPurchased: ", 1}, {"equippedHarvester", 1}}));
  ASSERT_TRUE(test::enter_shop(*world, test::harvester_zone()));
  const HarvesterShop& shop = *HarvesterShop::Instance();
  EXPECT_EQ(shop.selectedHarvester, 1);
  for (std::size_t i = 0; i < shop.shopTrucks.size(); ++i)
    EXPECT_EQ(shop.shopTrucks[i]->child(2).object().active_self(), i == 1) << "card " << i;
}

// A body of someone else's (not the harvester's frame) wandering through a zone.
Object& stray(World& world, Vec3 at) {
  // Kinematic, so the body stays where set_position puts it; its collider is solid, not a trigger.
  // The world owns it, and the returned reference lasts as long as the world does.
  Object& box = world.create("Stray");
  box.transform().set_position(at);
  box.add<RigidBody>().set_kinematic(true);
  box.add<BoxCollider>().is_trigger = false;
  return box;
}

TEST(ShopZone, AnythingLeavingReArmsTheZoneButOnlyTheHarvesterOpensIt) {
  auto world = test::started_game();
  Shop& zone = test::harvester_zone();
  const Vec3 inside = zone.transform().position();
  // It starts 20 units off the zone, so the move below is a true entry and not a body that was
  // inside from the beginning.
  Object& other = stray(*world, inside + Vec3(0, 0, 20));
  test::step_frames(*world, 2);

  other.transform().set_position(inside);
  test::step_frames(*world, 2);
  EXPECT_FALSE(zone.isInShop) << "only the harvester's frame opens a shop";
  EXPECT_EQ(times_sent(*world, "ShopMenu:Entered"), 0);

  // The stray cannot raise the flag itself, as just shown, so it is set by hand to give the exit
  // something to clear.
  zone.isInShop = true;  // as if the harvester had just driven in
  other.transform().set_position(inside + Vec3(0, 0, 20));
  test::step_frames(*world, 2);
  EXPECT_FALSE(zone.isInShop) << "any collider leaving clears it";
}

TEST(ShopZone, LeavingHidesThePointerEvenOnTheSecondLevel) {
  auto world = test::started_game(test::store_with({{"levelIndex", 1}}));
  Shop& zone = test::upgrade_zone();
  world->step(test::kFrame);
  ASSERT_TRUE(zone.tutorialPointer->active_self());
  // Created inside the zone, with two frames for the overlap to register; without them, moving it
  // away would be no exit. The level index stays at 1 throughout, so only the exit can account for
  // the hidden pointer.
  Object& other = stray(*world, zone.transform().position());
  test::step_frames(*world, 2);
  other.transform().set_position(zone.transform().position() + Vec3(0, 0, 20));
  test::step_frames(*world, 2);
  EXPECT_FALSE(zone.tutorialPointer->active_self());
}

// On the second level the pointers guide the harvester to the pads; once it is on one, its pointer is
// gone, so nothing of it hangs in the shop's close-up view.
TEST(ShopZone, OnTheSecondLevelThePointerIsGoneFromTheShopsView) {
  for (const bool upgrade : {true, false}) {
    SCOPED_TRACE(upgrade ? "upgrade shop" : "harvester shop");
    auto world = test::started_game(test::store_with({{"levelIndex", 1}}));
    Shop& zone = upgrade ? test::upgrade_zone() : test::harvester_zone();
    world->step(test::kFrame);
    ASSERT_TRUE(zone.tutorialPointer->active_self());
    ASSERT_TRUE(test::enter_shop(*world, zone));
    const Camera& camera = *Camera::main(*world);
    const Screen& screen = world->service<Screen>();
    const Vec3 seen = camera.world_to_screen(zone.tutorialPointer->transform().position());
    const bool inView = seen.z > 0.0f && seen.x >= 0.0f && seen.x <= static_cast<float>(screen.width()) &&
                        seen.y >= 0.0f && seen.y <= static_cast<float>(screen.height());
    EXPECT_FALSE(zone.tutorialPointer->active_in_hierarchy() && inView)
        << "the pointer at " << seen.x << ", " << seen.y << " on the screen";
  }
}

TEST(ShopZone, WhileTheDeckHasTheZonesOffDrivingInDoesNothing) {
  auto world = test::started_game();
  // DECK names two things here: the level's field holding the deck object, and the component
  // fetched from that object.
  DECK& deck = *LevelManager::Instance()->currentLevel->DECK->get<DECK>();
  Shop& zone = test::harvester_zone();
  deck.toggleColliders(false);
  EXPECT_FALSE(deck.upgradeShop->get<BoxCollider>()->enabled());
  EXPECT_FALSE(deck.harvesterShop->get<BoxCollider>()->enabled());
  EXPECT_FALSE(drive_onto(*world, zone, 240)) << "four seconds across the pad";
  EXPECT_EQ(times_sent(*world, "ShopMenu:Entered"), 0);

  deck.toggleColliders(true);
  // The same 240 frames that failed above are enough now, so it was the colliders and not the
  // distance that kept the zone shut.
  EXPECT_TRUE(drive_onto(*world, zone, 240));
  EXPECT_EQ(times_sent(*world, "ShopMenu:Entered"), 1);
}

}  // namespace
}  // namespace fh::game
