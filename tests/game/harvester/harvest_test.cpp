// Cutting plants and selling the load, on the real game scene with real physics: the harvester is put
// where its cutting volume meets a plant (or the collection point), and the engine reports the contact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/animate_materials.h"
#include "game/harvester/harvester_collider.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/hud.h"
#include "platform/effects.h"
#include "platform/haptics.h"
#include "platform/pool.h"
#include "platform/toast.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::journal;

// The game scene with shortcuts for what a player does by driving: cut, load and sell shift the
// harvester onto a point and leave the contact to the physics. The world owns what the raw
// pointers point at, so they hold good only while the Farm lives and those objects have not been
// destroyed.
struct Farm {
  std::unique_ptr<World> world;
  HarvesterManager* harvester = nullptr;
  CollectionStack* stack = nullptr;
  Transform* cutter = nullptr;

  // The store, when given, is the saved progress the game starts from. One frame runs before the
  // pointers are read; the lookups below dereference the manager unchecked, so it must exist by
  // the end of that frame.
  explicit Farm(std::unique_ptr<PrefStore> prefs = nullptr) : world(test::game_world(std::move(prefs))) {
    world->step(test::kFrame);
    harvester = HarvesterManager::Instance();
    stack = harvester->CollectionCenter.get();
    cutter = &harvester->object().get_in_children<HarvesterCollider>()->transform();
  }

  /// Standing plants of one kind, nearest the deck first.
  std::vector<Object*> plants(std::string_view tag) {
    // The list is a snapshot: a plant cut later stays in it, though inactive, so a test can take
    // it once and walk the indices. A fresh call leaves out the plants that have vanished. Equal z
    // falls back to x, because std::sort promises no order among elements that compare equal.
    std::vector<Object*> found;
    collect(LevelManager::Instance()->currentLevel->farmField->transform(), tag, found);
    std::sort(found.begin(), found.end(), [](Object* a, Object* b) {
      return a->transform().position().z < b->transform().position().z ||
             (a->transform().position().z == b->transform().position().z &&
              a->transform().position().x < b->transform().position().x);
    });
    return found;
  }
  // Needs an active object tagged Tree in the current level's field: the search result is
  // dereferenced unchecked.
  Object& tree() { return *find_tag(LevelManager::Instance()->currentLevel->farmField->transform(), "Tree"); }

  /// Puts the cutting volume's centre on `point` and lets two frames run: a frame of 1/60 s may hold no
  /// physics step of 0.02 s, two always hold one.
  void reach(Vec3 point, int frames = 2) {
    // The whole harvester moves by the gap between cutter and point, keeping its rotation. With
    // the cutter at z 2 and the point at z 10, say, it shifts by 8, and its own origin does not
    // land on the point.
    harvester->transform().translate(point - cutter->position(), Space::World);
    test::step_frames(*world, frames);
  }
  void cut(Object& plant) { reach(plant.transform().position()); }
  /// Cuts `n` strawberries and waits until their items have settled in the bin.
  void load(int n) {
    // Taken before the first cut, so the indices stay fixed while plants vanish. A test that took
    // the same list beforehand knows that load(20) uses up indices 0 to 19 and that 20 is the next
    // one standing. There must be at least n standing plants.
    auto crops = plants("strawberry");
    for (int i = 0; i < n; ++i) cut(*crops[static_cast<std::size_t>(i)]);
    test::step_frames(*world, 100);
  }
  void sell() { reach(LevelManager::Instance()->currentLevel->collectionPoint->position()); }
  int items_on_board() { return static_cast<int>(harvester->CollectedMaterialsParent->child_count()); }

 private:
  // Depth first, the object itself before its children. Children are searched even under an object
  // that does not match or is inactive, because the test looks at each object's own flag.
  static void collect(Transform& t, std::string_view tag, std::vector<Object*>& out) {
    if (t.object().compare_tag(tag) && t.object().active_self()) out.push_back(&t.object());
    for (Transform* child : t.children()) collect(*child, tag, out);
  }
  // The same walk as collect, but it stops at the first match and gives null when the subtree
  // holds none.
  static Object* find_tag(Transform& t, std::string_view tag) {
    if (t.object().compare_tag(tag) && t.object().active_self()) return &t.object();
    for (Transform* child : t.children())
      if (Object* hit = find_tag(*child, tag)) return hit;
    return nullptr;
  }
};

TEST(Harvest, ACutPlantCountsAtOnceThenVanishesAndItsItemSettlesInTheBin) {
  Farm farm;
  Object& plant = *farm.plants("strawberry")[0];
  farm.cut(plant);
  // CurrentIndex is the slot of the last plant counted: one plant gives 0, an empty stack is -1
  // and a full one of twenty is 19. The display adds one, so 0 reads 1/20 and fills 1/20 = 0.05 of
  // the bar.
  EXPECT_EQ(farm.stack->CurrentIndex(), 0);
  EXPECT_FALSE(plant.get<SphereCollider>()->enabled()) << "a plant cannot be cut twice";
  EXPECT_TRUE(plant.active_self()) << "it sways first";
  EXPECT_EQ(HUD::Instance()->collectionAmount->text, "1/20");
  EXPECT_FLOAT_EQ(HUD::Instance()->collectionProgress->fill_amount(), 0.05f);

  test::step_frames(*farm.world, 21);  // 0.35 s: the sway and one more frame are over
  EXPECT_FALSE(plant.active_self());
  ASSERT_EQ(farm.items_on_board(), 1);
  Object& item = farm.harvester->CollectedMaterialsParent->child(0).object();
  EXPECT_EQ(item.name(), "CollectionStrawberry Animated");
  EXPECT_TRUE(item.active_self());
  EXPECT_EQ(farm.stack->CollectedMaterials.size(), 1u);

  test::step_frames(*farm.world, 90);  // the 1 s jump, 0.2 s as a body, 0.2 s settling
  // The bounds that follow are in the space of the item's parent, CollectedMaterialsParent, not in
  // world units.
  const Vec3 at = item.transform().local_position();
  EXPECT_GE(at.y, 180.0f);
  EXPECT_LT(at.y, 250.0f);
  EXPECT_GE(at.x, -130.0f);
  EXPECT_LE(at.x, 110.0f);
  EXPECT_GE(at.z, -400.0f);
  EXPECT_LE(at.z, -100.0f);
  EXPECT_EQ(item.get<RigidBody>(), nullptr) << "a body only between landing and settling";
  EXPECT_TRUE(item.get<SphereCollider>()->enabled());
}

TEST(Harvest, EachCropGivesItsOwnItem) {
  struct Case {
    const char* tag;
    const char* item;
  };
  // Each case gets a new Farm, so child 0 is not left over from an earlier crop. Tag and item name
  // need not agree: a carrot yields the dragon fruit item, and the pumpkin's name starts with
  // Collected, not Collection. The 25 frames, about 0.42 s, outlast the sway, after which the item
  // is on board.
  for (const Case c :
       {Case{"strawberry", "CollectionStrawberry Animated"}, Case{"carrot", "CollectionDragonFruit Animated"},
        Case{"corn", "CollectionCorn Animated"}, Case{"pumpkin", "CollectedPumpkin Animated"}}) {
    SCOPED_TRACE(c.tag);
    Farm farm;
    farm.cut(*farm.plants(c.tag)[0]);
    test::step_frames(*farm.world, 25);
    ASSERT_GE(farm.items_on_board(), 1);
    EXPECT_EQ(farm.harvester->CollectedMaterialsParent->child(0).object().name(), c.item);
  }
}

TEST(Harvest, TheTwentiethPlantFitsAndTheTwentyFirstIsRefusedWithTheToast) {
  Farm farm;
  auto crops = farm.plants("strawberry");
  // Writing the index stands in for cutting nineteen plants. It makes no items, which is enough
  // for testing the count and the refusal but not a sale.
  farm.stack->CurrentIndex() = 18;  // nineteen counted
  farm.cut(*crops[0]);
  EXPECT_EQ(farm.stack->CurrentIndex(), 19);
  EXPECT_TRUE(journal(*farm.world, "game_analytics", "design").size() > 0);

  farm.cut(*crops[1]);
  EXPECT_EQ(farm.stack->CurrentIndex(), 19);
  EXPECT_TRUE(crops[1]->active_self());
  EXPECT_TRUE(crops[1]->get<SphereCollider>()->enabled()) << "a refused plant can be cut after a sale";
  Toast& toast = *Toast::instance();
  EXPECT_TRUE(toast.showing());
  EXPECT_EQ(toast.message(), "FULL");
  EXPECT_TRUE(GameManager::Instance()->isFull);
  EXPECT_TRUE(farm.harvester->arrowPointer->active_self())
      << "the first level points at the collection point";

  farm.cut(*crops[2]);
  // Both refused plants showed the toast, while the Fill event counted below belongs to the
  // filling itself and is not repeated by the second refusal.
  EXPECT_EQ(toast.shows(), 2);
  int fills = 0;
  for (const auto& r : journal(*farm.world, "game_analytics", "design"))
    fills += args_of(r)["name"] == "Level:1:Fill";
  EXPECT_EQ(fills, 1) << "once per filling";
  test::step_frames(*farm.world, 100);
  EXPECT_FALSE(toast.showing()) << "hidden 1.5 s later";
}

// Once a full bin's sale has begun and the bin reads 0 again, "FULL" is not on the screen: neither the
// toast of a plant refused on the way to the deck, nor one for a plant touched as the load leaves.
TEST(Sell, NoFullToastOnceTheSaleHasEmptiedTheCount) {
  for (const bool touchDuringSale : {false, true}) {
    SCOPED_TRACE(touchDuringSale ? "a plant touched as the sale begins" : "a plant refused before the sale");
    Farm farm;
    auto crops = farm.plants("strawberry");
    // The list above was taken before this load, so crops 0 to 19 are the ones cut here, and 20
    // and 21 are still standing for the refusals.
    farm.load(20);
    ASSERT_EQ(farm.stack->CurrentIndex(), 19);
    farm.cut(*crops[20]);
    Toast& toast = *Toast::instance();
    ASSERT_TRUE(toast.showing() && toast.message() == "FULL");
    const int shows = toast.shows();

    farm.sell();
    ASSERT_TRUE(farm.stack->selling());
    if (touchDuringSale) {
      // The toast left from the refusal is hidden first, so that only a new one could be on the
      // screen. The second sell then brings the harvester back to the collection point for the
      // rest of the sale.
      toast.hide();
      farm.reach(crops[21]->transform().position(), 1);
      EXPECT_EQ(toast.shows(), shows) << "no fresh toast while the load leaves";
      farm.sell();
    }
    for (int frame = 0; frame < 100; ++frame) {
      // Checked before stepping, so the state right after the sale began counts too. FULL may
      // still show while the count is above zero; what is ruled out is both at once.
      const bool full = toast.showing() && toast.message() == "FULL";
      EXPECT_FALSE(full && HUD::Instance()->collectionAmount->text == "0/20") << "frame " << frame;
      test::step_frames(*farm.world, 1);
    }
    int fills = 0;
    for (const auto& r : journal(*farm.world, "game_analytics", "design"))
      fills += args_of(r)["name"] == "Level:1:Fill";
    EXPECT_EQ(fills, 1) << "one filling";
  }
}

TEST(Harvest, ATreeIsFelledEvenWhenFullAndCountsNothing) {
  Farm farm;
  // Index 19 is a full bin, where a crop would be refused. The tree is gone within the two frames
  // of reach, without the sway a crop has, and the index stays put because a tree takes no slot.
  farm.stack->CurrentIndex() = 19;
  Object& tree = farm.tree();
  const Vec3 at = tree.transform().position();
  farm.reach(at + Vec3(0, 1.0f, 0));
  EXPECT_FALSE(tree.active_self());
  EXPECT_EQ(farm.stack->CurrentIndex(), 19);
  const Object* effect = farm.world->find("Tree Effect");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->transform().position(), at + Vec3(0, 3, 0));
  EXPECT_TRUE(effect->get<ParticleEffect>()->is_playing());
}

TEST(Harvest, AHeightResetZonePutsTheHarvesterBackOnTheGroundOnly) {
  Farm farm;
  Transform& body = farm.harvester->transform();
  // Height 1.4 must become 5.12 within one frame while x 3 and z 20 stay, so a reset that sent the
  // harvester to a fixed spot would fail here.
  body.set_position({3.0f, 1.4f, 20.0f});
  test::step_frames(*farm.world, 1);
  EXPECT_FLOAT_EQ(body.position().y, 5.12f);
  EXPECT_FLOAT_EQ(body.position().x, 3.0f);
  EXPECT_FLOAT_EQ(body.position().z, 20.0f);
}

TEST(Harvest, TwoPlantsCutATenthApartVanishTogether) {
  Farm farm;
  auto crops = farm.plants("strawberry");
  farm.cut(*crops[0]);
  // Five frames here and two inside the next cut put roughly 7 frames, 0.12 s, between the two
  // contacts.
  test::step_frames(*farm.world, 5);
  farm.cut(*crops[1]);
  int frames = 0;
  // The cap of 60 ends the loop if the first plant never vanishes; the checks below then fail and
  // the test does not hang.
  while (crops[0]->active_self() && frames < 60) {
    test::step_frames(*farm.world, 1);
    ++frames;
  }
  EXPECT_FALSE(crops[1]->active_self()) << "the shared sway timer ends both sways together";
  EXPECT_LE(frames, 12);
}

TEST(Sell, ALoadIsSoldOneCoinPerItemLastInFirstOut) {
  // Stored level indices count from 0 and event names from 1, so index 2 reports as Level:3:Sell.
  // Twelve items stay short of this level's 80: the bar ends at 12/80 = 0.15 and the level index
  // does not move.
  Farm farm(test::store_with({{"levelIndex", 2}}));
  farm.load(12);
  ASSERT_EQ(farm.stack->CollectedMaterials.size(), 12u);
  // Held before the sale, because selling takes items off the stack; the top is the item that
  // arrived last. The coin and pulse counts are likewise starting values to measure against.
  const Ref<Object> last = farm.stack->CollectedMaterials.top();
  const int coins = UserPrefs::Instance().Coins();
  const auto pulses = farm.world->service<Haptics>().pulses().size();

  farm.sell();
  EXPECT_EQ(LevelManager::Instance()->collectionCount, 12.0f);
  EXPECT_EQ(last->transform().parent(), LevelManager::Instance()->currentLevel->collectionPoint->parent())
      << "the last to arrive is the first to jump off";
  farm.sell();  // a second touch during the sale starts nothing
  // One item, one coin, each frame.
  int earned = 0;
  // The limit applies frame by frame, but the total is measured from before the sale, so coins
  // paid during the two sell calls count as well. Twelve items at one a frame fit into 30 frames.
  for (int frame = 0; frame < 30; ++frame) {
    const int before = UserPrefs::Instance().Coins();
    test::step_frames(*farm.world, 1);
    EXPECT_LE(UserPrefs::Instance().Coins() - before, 1) << "frame " << frame;
    earned = UserPrefs::Instance().Coins() - coins;
  }
  EXPECT_EQ(earned, 12);
  EXPECT_EQ(UserPrefs::Instance().Coins(), coins + 12);
  EXPECT_EQ(HUD::Instance()->coins->text, "Coins: " + std::to_string(coins + 12));
  int sells = 0;
  for (const auto& r : journal(*farm.world, "game_analytics", "design"))
    sells += args_of(r)["name"] == "Level:3:Sell";
  EXPECT_EQ(sells, 1);
  EXPECT_GT(farm.world->service<Haptics>().pulses().size(), pulses) << "light pulses for the sale";

  test::step_frames(*farm.world, 70);
  EXPECT_EQ(farm.stack->CurrentIndex(), -1);
  EXPECT_TRUE(farm.stack->CollectedMaterials.empty());
  EXPECT_EQ(farm.items_on_board(), 0);
  EXPECT_EQ(ObjectPool::instance()->free_count("CollectionStrawberry Animated"), 24u)
      << "every item back in the pool";
  EXPECT_FLOAT_EQ(HUD::Instance()->levelProgress->fill_amount(), 12.0f / 80.0f);
  EXPECT_EQ(HUD::Instance()->collectionAmount->text, "0/20");
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 2) << "short of the target: no completion";
}

TEST(Harvest, AnItemSettlingOutsideTheBinIsBroughtBackInAndOneInsideKeepsItsPlace) {
  struct Case {
    float x, z;
    bool xMoves, zMoves;
  };
  // The bin spans x -130 to 110 and z -400 to -100, and each axis is judged by itself. x 150 is
  // past 110 and is replaced while z -200 stays; z 20 is past -100 and is replaced while x 0
  // stays; -140 and -450 are both too low, so both change.
  for (const Case c : {Case{150, -200, true, false}, Case{0, -200, false, false}, Case{0, 20, false, true},
                       Case{-140, -450, true, true}}) {
    SCOPED_TRACE("x " + std::to_string(c.x) + ", z " + std::to_string(c.z));
    Farm farm;
    farm.cut(*farm.plants("strawberry")[0]);
    // 82 frames are about 1.37 s. Sway and jump end near 0.35 + 1 = 1.35 s and the body goes 0.2 s
    // later, so this falls inside the short time in which the item has one.
    test::step_frames(*farm.world, 82);  // sway, then the 1 s jump: landed, a body for 0.2 s
    Object& item = farm.harvester->CollectedMaterialsParent->child(0).object();
    ASSERT_NE(item.get<RigidBody>(), nullptr);
    item.transform().set_local_position({c.x, 300, c.z});
    // Called by hand so that settling starts from the place just set. Height 300 lies above the
    // band, so y has to come down to 180..250 in each case, and 20 frames, 0.33 s, cover the 0.2 s
    // of settling.
    item.get<AnimateMaterials>()->DisableRigidBody();
    test::step_frames(*farm.world, 20);
    const Vec3 at = item.transform().local_position();
    if (c.xMoves) {
      EXPECT_GE(at.x, -130.0f);
      EXPECT_LT(at.x, 110.0f);
      EXPECT_NEAR(at.x, std::round(at.x), 1e-3f) << "a whole number";
    } else {
      EXPECT_NEAR(at.x, c.x, 1e-3f);
    }
    if (c.zMoves) {
      EXPECT_GE(at.z, -400.0f);
      EXPECT_LT(at.z, -100.0f);
    } else {
      EXPECT_NEAR(at.z, c.z, 1e-3f);
    }
    EXPECT_GE(at.y, 180.0f);
    EXPECT_LT(at.y, 250.0f);
  }
}

// A plant cut just before a sale empties the stack arrives with no current slot: it takes the first.
TEST(Harvest, AnItemArrivingWithNoCurrentSlotTakesTheFirstSlot) {
  Farm farm;
  const Transform& first = *farm.harvester->transform().find("Slots/Slot 0");
  farm.stack->CurrentIndex() = -1;
  // The two getters answer in different spaces: the position is the slot's local one, the rotation
  // its world one.
  EXPECT_EQ(farm.stack->GetPosition(), first.local_position());
  EXPECT_EQ(farm.stack->GetRotation(), first.rotation());
}

TEST(Harvest, AnItemEnabledWithNoHarvesterStaysWhereItIs) {
  Farm farm;
  farm.world->destroy(farm.harvester->object());
  // The frame lets the destruction go through before Instance is asked. The log capture starts
  // after it, so it holds messages from the item's spawn onward.
  test::step_frames(*farm.world, 1);
  ASSERT_FALSE(HarvesterManager::Instance());
  log::Capture log;
  Spawn at;
  at.position = Vec3(1, 2, 3);
  Object& item = farm.world->instantiate(*farm.world->resources().load_template("Items/Pumpkin"), at);
  item.set_active(true);
  test::step_frames(*farm.world, 60);
  EXPECT_TRUE(log.contains("an item enabled with no harvester to take it stays where it is"));
  EXPECT_EQ(item.transform().position(), Vec3(1, 2, 3));
}

TEST(Sell, AnEmptyStackAtTheCollectionPointDoesNothing) {
  Farm farm;
  farm.sell();
  test::step_frames(*farm.world, 10);
  EXPECT_TRUE(journal(*farm.world, "publisher", "level_complete").empty());
  for (const auto& r : journal(*farm.world, "game_analytics", "design"))
    EXPECT_NE(args_of(r)["name"], "Level:1:Sell");
}

TEST(Sell, TheSaleThatReachesTheTargetCompletesTheLevel) {
  Farm farm;
  // The first level asks for 40, which is two full loads. This sale brings 20 and leaves the level
  // index at 0; the second brings the other 20 and must complete the level once.
  farm.load(20);
  farm.sell();
  test::step_frames(*farm.world, 120);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 0) << "20 of 40";
  EXPECT_FALSE(farm.harvester->arrowPointer->active_self());

  // The next load from the next plants.
  auto crops = farm.plants("strawberry");
  for (int i = 0; i < 20; ++i) farm.cut(*crops[static_cast<std::size_t>(i)]);
  test::step_frames(*farm.world, 100);
  farm.sell();
  test::step_frames(*farm.world, 60);
  EXPECT_EQ(UserPrefs::Instance().LevelIndex(), 1);
  EXPECT_EQ(journal(*farm.world, "publisher", "level_complete").size(), 1u);
  test::step_frames(*farm.world, 125);
  EXPECT_TRUE(UIManager::Instance()->winCanvas->active_self());
}

}  // namespace
}  // namespace fh::game
