// The harvester shop as a player meets it: the cards, the preview model of the selected card, buying a
// harvester (which replaces the one in play at once), and leaving, which drives out a fresh copy of an
// owned selection. Every replacement carries the collected load over where it lies.

#include "game/shop/harvester_shop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/collection_stack.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/hud.h"
#include "game/shop/shop.h"
#include "game/shop/shop_data.h"
#include "platform/render.h"
#include "platform/toast.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

using test::design_events;

// The load on a harvester: where each item is, the stack top first, and the stack's position.
struct Load {
  // In the order of the parent's children; `positions` runs parallel to it, index by index.
  std::vector<Ref<Object>> items;
  std::vector<Vec3> positions;
  std::vector<Ref<Object>> stack;
  // The index of the top item, so the number of items is this plus one and -1 means an empty bin.
  int currentIndex = -1;
};

Load load_of(HarvesterManager& harvester) {
  Load load;
  for (Transform* item : harvester.CollectedMaterialsParent->children()) {
    load.items.emplace_back(&item->object());
    load.positions.push_back(item->position());
  }
  // A stack can be read only by popping it, so the loop empties a copy and leaves the harvester's
  // own stack as it was.
  for (auto copy = harvester.CollectionCenter->CollectedMaterials; !copy.empty(); copy.pop())
    load.stack.push_back(copy.top());
  load.currentIndex = harvester.CollectionCenter->CurrentIndex();
  return load;
}

void expect_carried(const Load& before, HarvesterManager& now) {
  const Load after = load_of(now);
  // Fatal, because the loop indexes the new load by the old one's size.
  ASSERT_EQ(after.items.size(), before.items.size());
  for (std::size_t i = 0; i < before.items.size(); ++i) {
    // Compares the handles, so the very same objects must have moved over; look-alike copies in
    // the same places would fail. Positions get a small tolerance because a new parent means
    // recomputing them.
    EXPECT_EQ(after.items[i], before.items[i]) << "item " << i;
    EXPECT_NEAR(glm::distance(after.positions[i], before.positions[i]), 0.0f, 1e-4f) << "item " << i;
  }
  EXPECT_EQ(after.currentIndex, before.currentIndex);
  // The stack keeps its items, the old bottom now on top.
  EXPECT_EQ(after.stack, std::vector<Ref<Object>>(before.stack.rbegin(), before.stack.rend()));
}

int previews(World& world) {
  int n = 0;
  for (Transform* root : world.roots())
    n += root->object().name().ends_with(" Model") && !root->object().destroying();
  return n;
}

int highlights(const HarvesterShop& shop) {
  int n = 0;
  // The tests address a card's parts by position: child 0 is the buy button, child 1 the owned
  // mark and child 2 the highlight. Reordering the children in the scene would break them.
  for (const Ref<Transform>& card : shop.shopTrucks) n += card->child(2).object().active_self();
  return n;
}

Button& control(World& world, const std::string& action) {
  Button* button = test::control(world, action);
  EXPECT_TRUE(button) << action;
  return *button;
}

// The first level with `items` harvested, the harvester parked in the harvester shop, the screen up.
struct InHarvesterShop {
  std::unique_ptr<World> world;
  HarvesterShop* shop = nullptr;

  explicit InHarvesterShop(int items = 0, std::unique_ptr<PrefStore> prefs = nullptr)
      : world(test::started_game(std::move(prefs))) {
    if (items > 0) {
      // Non-fatal checks are used because a constructor cannot contain fatal ones. The harvest may
      // bring in more than was asked for, so tests compare with "at least" or with the load they
      // actually find.
      EXPECT_TRUE(test::harvest(*world, items));
    }
    EXPECT_TRUE(test::enter_shop(*world, test::harvester_zone()));
    // Read after the world is built, since the shop registers itself with the scene.
    shop = HarvesterShop::Instance();
  }
  bool press(const std::string& action) { return test::press(*world, control(*world, action)); }
};

struct Price {
  const char* name;
  // What the player holds before the press, not what the harvester costs, which is 300 in both
  // cases.
  int coins;
  bool bought;
};

TEST(HarvesterShop, BuyingTakesThePriceAndEquipsTheHarvesterAtOnce) {
  const Price cases[] = {{"exactly the price", 300, true}, {"one coin short", 299, false}};
  for (const Price& c : cases) {
    SCOPED_TRACE(c.name);
    InHarvesterShop s;
    UserPrefs::Instance().Coins() = c.coins;
    HarvesterManager* before = HarvesterManager::Instance();
    // The raw pointer is good for comparing addresses and for use within the press's frame. This
    // handle is what can still be asked about the harvester after it has been destroyed.
    const Ref<HarvesterManager> old(before);
    // Entering the shop has already sent events, so the later comparison starts from this count.
    const std::size_t sent = design_events(*s.world).size();
    ASSERT_TRUE(s.press("HarvesterShop.OnClickBuy(1)"));

    const std::vector<std::string> all = design_events(*s.world);
    const std::vector<std::string> events(all.begin() + static_cast<std::ptrdiff_t>(sent), all.end());
    std::vector<std::string> expected = {"ShopMenu:Harvester 1:Click"};
    if (c.bought) expected.push_back("ShopMenu:Harvester 1:Claimed");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(UserPrefs::Instance().Coins(), c.bought ? 0 : c.coins);
    EXPECT_EQ(UserPrefs::Instance().HarvesterEquipped, c.bought ? 1 : 0);
    // The default of -1 tells "never stored" from a stored 0. The failed purchase leaves all three
    // keys at -1, although the coins were set in memory, so assigning a balance does not store it.
    EXPECT_EQ(s.world->prefs().get_int("ReaperPurchased: ", -1), c.bought ? 1 : -1);
    // The checkpoint: the price paid and the harvester equipped are stored with the ownership.
    EXPECT_EQ(s.world->prefs().get_int("coins", -1), c.bought ? 0 : -1);
    EXPECT_EQ(s.world->prefs().get_int("equippedHarvester", -1), c.bought ? 1 : -1);
    EXPECT_EQ(Toast::instance()->message(), c.bought ? "Harvester Bought!" : "Get more Coins!");

    Transform& card = *s.shop->shopTrucks[1];
    if (c.bought) {
      EXPECT_NE(HarvesterManager::Instance(), before) << "the bought harvester is in play in the same frame";
      // Destruction is deferred: the old object is marked here but still readable. It is gone
      // after the step at the end of the loop.
      EXPECT_TRUE(before->object().destroying());
      EXPECT_EQ(HarvesterManager::Instance()->object().name(), "Reaper");
      // The level keeps its own link to the harvester, which has to be moved along with the
      // registered instance.
      EXPECT_EQ(LevelManager::Instance()->currentLevel->truck.get(), &HarvesterManager::Instance()->object());
      EXPECT_TRUE(card.child(1).object().active_self()) << "owned";
      EXPECT_FALSE(card.child(0).object().get<Button>()->interactable);
      EXPECT_TRUE(card.child(2).object().active_self()) << "highlighted";
      ASSERT_TRUE(s.shop->harvesterMesh);
      EXPECT_EQ(s.shop->harvesterMesh->name(), "Reaper Model");
    } else {
      EXPECT_EQ(HarvesterManager::Instance(), before) << "nothing else changes";
      EXPECT_FALSE(card.child(1).object().active_self());
    }
    s.world->step(test::kFrame);
    EXPECT_EQ(static_cast<bool>(old), !c.bought) << "a replaced harvester is gone after the frame";
  }
}

TEST(HarvesterShop, TheCardsShowPricesAffordabilityAndOwnership) {
  InHarvesterShop s;
  UserPrefs::Instance().Coins() = 500;
  // Assigning the coins does not redraw the cards, so a press is needed before they can reflect
  // the new balance.
  ASSERT_TRUE(s.press("HarvesterShop.OnClickHarvesterSelect(0)"));  // refreshes the cards
  const std::vector<HarvesterData>& catalogue = ShopData::Data()->harvestersData;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(i));
    // Cards and catalogue entries are matched by index, so both must list the harvesters in the
    // same order.
    Transform& card = *s.shop->shopTrucks[i];
    Object& buy = card.child(0).object();
    if (catalogue[i].isPurchased()) {
      EXPECT_TRUE(card.child(1).object().active_self());
      EXPECT_FALSE(buy.get<Button>()->interactable);
    } else {
      EXPECT_EQ(buy.transform().child(1).object().get<Label>()->text,
                std::to_string(catalogue[i].requiredCoins));
      EXPECT_EQ(buy.get<Image>()->sprite, catalogue[i].CanBuy() ? s.shop->enabledBtn : s.shop->disabledBtn);
      EXPECT_TRUE(buy.get<Button>()->interactable) << "an unaffordable harvester can still be pressed";
    }
  }
}

TEST(HarvesterShop, SelectingCardsLeavesOnePreviewAndOneHighlight) {
  InHarvesterShop s;
  // The sequence visits each card, comes back to two of them and ends on card 1. A preview or
  // highlight left behind by any change would make the counts exceed 1.
  for (const int card : {1, 2, 0, 2, 1})
    ASSERT_TRUE(s.press("HarvesterShop.OnClickHarvesterSelect(" + std::to_string(card) + ")"));
  s.world->step(test::kFrame);
  EXPECT_EQ(previews(*s.world), 1);
  EXPECT_EQ(highlights(*s.shop), 1);
  EXPECT_TRUE(s.shop->shopTrucks[1]->child(2).object().active_self());
  EXPECT_EQ(s.shop->selectedHarvester, 1);
  ASSERT_TRUE(s.shop->harvesterMesh);
  EXPECT_EQ(s.shop->harvesterMesh->name(), "Reaper Model");
  EXPECT_EQ(s.shop->harvesterMesh->transform().position(), Vec3(18.12f, 5.12f, -4.78f));
  EXPECT_FALSE(HarvesterManager::Instance()->Meshes[0]->enabled()) << "the preview stands in for the body";
}

// What of `harvester` is drawn, leaving out its load.
std::vector<std::string> drawn_parts(HarvesterManager& harvester) {
  std::vector<std::string> drawn;
  // A std::function is used because the walk calls itself by name. An inactive object ends its
  // whole branch, since nothing below it is drawn, while a disabled mesh hides just itself and the
  // walk goes on to its children. The load's parent is skipped with everything under it.
  std::function<void(Transform&)> walk = [&](Transform& t) {
    if (&t == harvester.CollectedMaterialsParent.get() || !t.object().active_self()) return;
    if (const MeshRenderer* mesh = t.object().get<MeshRenderer>(); mesh && mesh->enabled())
      drawn.push_back(t.object().name());
    for (Transform* child : t.children()) walk(*child);
  };
  walk(harvester.transform());
  return drawn;
}

// Whatever card is selected, bought or not, the model on show is the only harvester drawn at the stand
// (the one in play is hidden whole, its reel and wheels with its body), and the load carried in lies in
// the model's bin.
TEST(HarvesterShop, TheModelOnShowStandsAloneWithTheLoadInItsBin) {
  struct Case {
    const char* name;
    int coins;
    std::vector<std::string> presses;
  };
  // Selecting and buying are both covered because they reach the stand differently: a selection
  // leaves the harvester in play as it is, while a purchase replaces it, and the new one has to be
  // hidden as well.
  const Case cases[] = {
      {"the equipped one", 0, {"HarvesterShop.OnClickHarvesterSelect(0)"}},
      {"an unowned Reaper", 0, {"HarvesterShop.OnClickHarvesterSelect(1)"}},
      {"an unowned Titan", 0, {"HarvesterShop.OnClickHarvesterSelect(2)"}},
      {"a bought Reaper", 300, {"HarvesterShop.OnClickBuy(1)"}},
      {"the Titan after a bought Reaper",
       300,
       {"HarvesterShop.OnClickBuy(1)", "HarvesterShop.OnClickHarvesterSelect(2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InHarvesterShop s(3);
    UserPrefs::Instance().Coins() = c.coins;
    for (const std::string& action : c.presses) ASSERT_TRUE(s.press(action));
    test::step_frames(*s.world, 30);  // a while on show: nothing settles elsewhere
    HarvesterManager& inPlay = *HarvesterManager::Instance();
    // Compared as a list of names instead of a count, so a failure names the parts that are still
    // drawn.
    EXPECT_EQ(drawn_parts(inPlay), std::vector<std::string>{}) << "in play: " << inPlay.object().name();
    EXPECT_LT(glm::distance(inPlay.transform().position(), s.shop->harvesterShopIn->position()), 1e-3f)
        << "it stays on its stand";

    ASSERT_TRUE(s.shop->harvesterMesh);
    const Transform* bin = s.shop->harvesterMesh->transform().find("Bin");
    ASSERT_NE(bin, nullptr);
    // The items still belong to the hidden harvester in play. They are measured against the
    // preview's bin because that is the one the player sees around them.
    const Load load = load_of(inPlay);
    ASSERT_GE(load.items.size(), 3u);
    for (std::size_t i = 0; i < load.positions.size(); ++i) {
      // In the bin's own units the hopper spans -0.5..0.5 across and along; items heap over its walls.
      const Vec3 at = bin->inverse_transform_point(load.positions[i]);
      EXPECT_LE(std::abs(at.x), 0.5f) << "item " << i << " across the bin";
      EXPECT_LE(std::abs(at.z), 0.5f) << "item " << i << " along the bin";
    }
  }
}

TEST(HarvesterShop, ABuyCarriesTheLoadOverWhereItLies) {
  InHarvesterShop s(3);
  const Load before = load_of(*HarvesterManager::Instance());
  ASSERT_GE(before.items.size(), 3u);
  ASSERT_EQ(before.stack.size(), before.items.size());
  // Harvested items keep three counts in step: children of the parent, entries in the stack and
  // the index plus one. Three items mean an index of 2. The checks here make sure the load is
  // whole before it is carried.
  ASSERT_EQ(before.currentIndex + 1, static_cast<int>(before.items.size()));
  UserPrefs::Instance().Coins() = 300;
  ASSERT_TRUE(s.press("HarvesterShop.OnClickBuy(1)"));
  // Checked twice: in the frame of the purchase, while the old harvester still exists, and after
  // the step that removes it. Items still attached to the old one would vanish with it at the
  // second check.
  expect_carried(before, *HarvesterManager::Instance());
  s.world->step(test::kFrame);
  expect_carried(before, *HarvesterManager::Instance());  // the old harvester went without its load
  // The bin's label counts the carried load out of the new harvester's capacity.
  const int capacity = HarvesterManager::Instance()->CollectionCenter->Capacity();
  EXPECT_EQ(HUD::Instance()->collectionAmount->text,
            std::to_string(before.items.size()) + "/" + std::to_string(capacity));
}

// The bin's label and bar against the current harvester's stack: both show its load out of its capacity.
void expect_bin_shows_the_load(const std::string& when) {
  CollectionStack& stack = *HarvesterManager::Instance()->CollectionCenter;
  const HUD& hud = *HUD::Instance();
  // An empty stack has index -1 and so shows 0. Three items in a bin of 20 would read "3/20" with
  // the bar at 0.15; the casts below keep that division from being rounded down to 0.
  const int load = stack.CurrentIndex() + 1;
  EXPECT_EQ(hud.collectionAmount->text, std::to_string(load) + "/" + std::to_string(stack.Capacity()))
      << when;
  EXPECT_FLOAT_EQ(hud.collectionProgress->fill_amount(),
                  static_cast<float>(load) / static_cast<float>(stack.Capacity()))
      << when;
}

TEST(HarvesterShop, AfterABuyTheBinsBarAndLabelShowTheCarriedLoadInEveryFrame) {
  // A full bin is the one that showed it: the old bar full, the new bin bigger.
  for (const int items : {3, 20}) {
    SCOPED_TRACE(std::to_string(items) + " items carried");
    InHarvesterShop s(items);
    UserPrefs::Instance().Coins() = 300;
    ASSERT_TRUE(s.press("HarvesterShop.OnClickBuy(1)"));
    // Confirms the precondition: with an equal capacity, a bar and label left over from the old
    // bin would look right.
    ASSERT_GT(HarvesterManager::Instance()->CollectionCenter->Capacity(), 20) << "a bigger bin";
    expect_bin_shows_the_load("at the purchase");
    // Leaving with an owned harvester selected replaces it once more. The helper therefore looks
    // up the current instance on each call, and the loop checks the frames of the drive out one by
    // one, so a display that catches up late still fails.
    ASSERT_TRUE(s.press("HarvesterShop.OnClickBackHarvesterShop"));
    for (int frame = 1; frame <= 60; ++frame) {
      s.world->step(test::kFrame);
      expect_bin_shows_the_load("frame " + std::to_string(frame) + " after the purchase");
    }
  }
}

TEST(HarvesterShop, LeavingDrivesOutAFreshCopyWithTheLoadAndTheNextItemTakesTheNextSlot) {
  InHarvesterShop s(2);
  HarvesterManager* before = HarvesterManager::Instance();
  const Ref<HarvesterManager> old(before);
  const Load load = load_of(*before);
  ASSERT_TRUE(s.press("HarvesterShop.OnClickBackHarvesterShop"));
  // Taken after the press, which has already put the replacement in play. Card 0 is both equipped
  // and selected here, and an owned selection is what makes leaving produce a copy.
  HarvesterManager& fresh = *HarvesterManager::Instance();
  EXPECT_NE(&fresh, before) << "a fresh copy of the equipped harvester";
  EXPECT_EQ(fresh.object().name(), "Harvester");
  EXPECT_EQ(LevelManager::Instance()->currentLevel->truck.get(), &fresh.object());
  expect_carried(load, fresh);
  EXPECT_FALSE(UIManager::Instance()->harvesterShopUI->active_self());
  EXPECT_EQ(highlights(*s.shop), 0);
  // The body was hidden while the preview stood in for it, so the copy has to come out visible.
  EXPECT_TRUE(fresh.Meshes[0]->enabled());
  s.world->step(test::kFrame);
  EXPECT_FALSE(old) << "the old harvester is gone after the frame";
  EXPECT_EQ(previews(*s.world), 0);

  test::wait_for_control(*s.world);
  EXPECT_EQ(fresh.transform().position(), s.shop->harvesterShopOut->local_position());
  EXPECT_FALSE(test::harvester_zone().isInShop) << "driving out re-arms the zone";

  // The stack goes on from where it was: the next item to the next slot, not the first.
  ASSERT_TRUE(test::harvest(*s.world, load.currentIndex + 2));
  CollectionStack& stack = *fresh.CollectionCenter;
  EXPECT_GE(stack.CurrentIndex(), load.currentIndex + 1);
  EXPECT_EQ(static_cast<int>(stack.CollectedMaterials.size()), stack.CurrentIndex() + 1)
      << "the new items land on the carried stack";
}

TEST(HarvesterShop, ABoughtHarvesterStaysInPlayWhenAnUnownedCardIsSelectedOnLeaving) {
  InHarvesterShop s;
  UserPrefs::Instance().Coins() = 300;
  ASSERT_TRUE(s.press("HarvesterShop.OnClickBuy(1)"));
  // Selecting a card neither buys nor equips it: the equipped number stays 1 while card 2 is on
  // show.
  ASSERT_TRUE(s.press("HarvesterShop.OnClickHarvesterSelect(2)"));
  // Taken after the purchase and the selection but before leaving, so the comparison below covers
  // the leaving alone.
  HarvesterManager* bought = HarvesterManager::Instance();
  ASSERT_TRUE(s.press("HarvesterShop.OnClickBackHarvesterShop"));
  EXPECT_EQ(HarvesterManager::Instance(), bought) << "Titan is not owned: nothing is replaced";
  EXPECT_EQ(HarvesterManager::Instance()->object().name(), "Reaper");
  EXPECT_EQ(LevelManager::Instance()->currentLevel->truck.get(), &bought->object());
  EXPECT_EQ(UserPrefs::Instance().HarvesterEquipped, 1);
}

TEST(HarvesterShop, ReopeningHighlightsTheEquippedCardAgain) {
  InHarvesterShop s;
  // Moves the highlight off the equipped card, so that finding it back on card 0 after the return
  // proves it was set anew on opening.
  ASSERT_TRUE(s.press("HarvesterShop.OnClickHarvesterSelect(2)"));
  ASSERT_TRUE(s.press("HarvesterShop.OnClickBackHarvesterShop"));
  test::wait_for_control(*s.world);
  // Out of the zone, then straight back in.
  test::drive_until(
      *s.world, HarvesterManager::Instance()->transform().position() + Vec3(0, 0, 6), [] { return false; },
      40);
  ASSERT_TRUE(test::enter_shop(*s.world, test::harvester_zone()));
  EXPECT_EQ(s.shop->selectedHarvester, 0);
  EXPECT_EQ(highlights(*s.shop), 1);
  EXPECT_TRUE(s.shop->shopTrucks[0]->child(2).object().active_self());
}

TEST(HarvesterShop, ThePreviewStandsAtTheDeckInPlayAfterAnAdvance) {
  auto world = test::started_game();
  LevelManager& levels = *LevelManager::Instance();
  levels.collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  test::step_frames(*world, 125);  // the win screen is up
  // Advances directly, without an ad, and the 200 frames that follow give the deck time to finish
  // its ride.
  levels.NextLevel();
  test::step_frames(*world, 200);
  ASSERT_EQ(levels.increase, 100);
  ASSERT_TRUE(test::enter_shop(*world, test::harvester_zone()));
  ASSERT_TRUE(test::press(*world, control(*world, "HarvesterShop.OnClickHarvesterSelect(1)")));
  // On the first deck the model stands at x = 18.12. One advance sets the offset to 100, so it
  // belongs at 18.12 + 100 = 118.12; a fixed position would leave it behind at the old deck.
  EXPECT_FLOAT_EQ(HarvesterShop::Instance()->harvesterMesh->transform().position().x, 118.12f);
}

}  // namespace
}  // namespace fh::game
