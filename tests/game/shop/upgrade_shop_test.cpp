// The upgrade shop as a player meets it: driving onto its pad opens the screen, each press of a track's
// button buys one upgrade for 100 coins (or says the coins are short), a full track's button goes dead,
// and the back control drives the harvester out and hands the stick back.

#include "game/shop/upgrade_shop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/shop/shop.h"
#include "platform/toast.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

using test::design_events;

// Scans the entries instead of reading a value, so the answer is about presence alone: a key that
// holds 0 still counts as stored.
bool stored(World& world, const std::string& key) {
  for (const PrefStore::Entry& entry : world.prefs().entries())
    if (entry.key == key) return true;
  return false;
}

// The game on its first level, the harvester parked in the upgrade shop with the screen up.
struct InUpgradeShop {
  std::unique_ptr<World> world;
  UpgradeShop* shop = nullptr;
  // How many design events had been sent by the time the screen was up; new_events() skips that
  // many.
  std::size_t eventsBefore = 0;

  // The first frame has already run in started_game, so the instances exist before the drive
  // begins. The check is an EXPECT because GoogleTest's ASSERT macros return from the function,
  // which a constructor does not allow. The event count is taken last, so whatever the drive in
  // sent is left out.
  explicit InUpgradeShop(std::unique_ptr<PrefStore> prefs = nullptr)
      : world(test::started_game(std::move(prefs))) {
    EXPECT_TRUE(test::enter_shop(*world, test::upgrade_zone()));
    shop = UpgradeShop::Instance();
    eventsBefore = design_events(*world).size();
  }
  // Relies on the journal only growing: the whole list is read again and its first eventsBefore
  // names are dropped. With 5 before and 7 now, the result is the last two.
  std::vector<std::string> new_events() {
    const std::vector<std::string> all = design_events(*world);
    return {all.begin() + static_cast<std::ptrdiff_t>(eventsBefore), all.end()};
  }
  const HarvesterUpgradeData& upgrades() { return *HarvesterManager::Instance()->harvesterUpgradeData; }
};

struct Purchase {
  const char* name;
  bool speed;
  int coins;
  bool bought;
};

// Tries each track at the price and one coin below it: 100 coins end at 0, 99 stay 99.
TEST(UpgradeShop, APurchaseCostsAHundredCoinsAndIsReportedClickFirstClaimLast) {
  const Purchase cases[] = {
      {"speed with exactly 100", true, 100, true},
      {"speed with 99", true, 99, false},
      {"spike with exactly 100", false, 100, true},
      {"spike with 99", false, 99, false},
  };
  for (const Purchase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world with its own store for each case, so the events and stored keys of one case
    // cannot satisfy the checks of the next.
    InUpgradeShop s;
    UserPrefs::Instance().Coins() = c.coins;
    Button& button = c.speed ? *s.shop->upgradeSpeedBtn : *s.shop->upgradeSpikeBtn;
    ASSERT_TRUE(test::press(*s.world, button));

    // The two claim names end differently, "Claim" for speed and "Claimed" for spike. They are
    // compared as whole strings, so making them alike here would break the spike case.
    const std::string click = c.speed ? "UpgradeMenu:SpeedUpgradeClick" : "UpgradeMenu:SpikeUpgradeClick";
    const std::string claim = c.speed ? "UpgradeMenu:SpeedUpgradeClaim" : "UpgradeMenu:SpikeUpgradeClaimed";
    const std::string toast =
        c.bought ? (c.speed ? "Speed Upgraded!" : "Spike Upgraded!") : "Insufficient Coins";
    // A refused press still reports its click and lacks only the claim. The vectors are compared
    // in order, so a claim sent ahead of its click fails too.
    const std::vector<std::string> sent =
        c.bought ? std::vector<std::string>{click, claim} : std::vector<std::string>{click};
    EXPECT_EQ(s.new_events(), sent);
    EXPECT_EQ(UserPrefs::Instance().Coins(), c.bought ? 0 : c.coins);
    ASSERT_TRUE(Toast::instance());
    EXPECT_EQ(Toast::instance()->message(), toast);
    // The difference of two clock readings may carry rounding, so it is compared as float, within
    // a few units in the last place.
    EXPECT_FLOAT_EQ(static_cast<float>(Toast::instance()->hides_at() - Toast::instance()->shown_at()), 1.5f);
    EXPECT_FALSE(Toast::instance()->animated());

    // A speed purchase stores two driving values and a spike purchase one, each with its count and
    // bar fill. The store began without these keys, so after a refusal their absence shows that
    // nothing was written.
    const std::vector<std::string> keys =
        c.speed
            ? std::vector<std::string>{"HarvestermovementSpeed", "HarvesterrotationSpeed",
                                       "HarvesterspeedIndex", "HarvesterspeedFillBar"}
            : std::vector<std::string>{"HarvesterspikeSize", "HarvesterspikeIndex", "HarvesterspikeFillBar"};
    for (const std::string& key : keys) EXPECT_EQ(stored(*s.world, key), c.bought) << key;
    // A purchase is a checkpoint: the coins it cost are in the store with the upgrade.
    EXPECT_EQ(s.world->prefs().get_int("coins", -1), c.bought ? 0 : -1);
    if (c.bought) {
      EXPECT_EQ(HUD::Instance()->coins->text, "Coins: 0") << "the balance shows at once";
    }
  }
}

TEST(UpgradeShop, APurchaseChangesHowTheHarvesterDrivesAndCutsAtOnce) {
  InUpgradeShop s;
  HarvesterController& drive = *HarvesterManager::Instance()->harvesterController;
  // Read before buying, so the checks below are about the step one purchase adds and not about the
  // values a level starts with.
  const float speed = drive.forwardSpeed, turning = drive.rotationSpeed;
  // Pays for exactly one purchase on each track.
  UserPrefs::Instance().Coins() = 200;
  test::press(*s.world, *s.shop->upgradeSpeedBtn);
  EXPECT_FLOAT_EQ(drive.forwardSpeed, speed + 0.5f);
  EXPECT_FLOAT_EQ(drive.rotationSpeed, turning + 1.0f);
  EXPECT_FLOAT_EQ(References::Instance()->speedFillBar->fill_amount(), 0.1f);

  // Read between the two purchases, so the difference checked below comes from the spike upgrade
  // alone.
  const float spike = drive.spikeObject->local_scale().x;
  test::press(*s.world, *s.shop->upgradeSpikeBtn);
  EXPECT_FLOAT_EQ(drive.spikeObject->local_scale().x, spike + 0.01f);
  EXPECT_FLOAT_EQ(References::Instance()->spikeFillBar->fill_amount(), 0.1f);
  EXPECT_FLOAT_EQ(drive.forwardSpeed, speed + 0.5f) << "a spike upgrade leaves the speeds alone";
}

// Ten purchases at 100 coins use up the 1000 exactly, once for each track in a world of its own.
TEST(UpgradeShop, TheTenthPurchaseOfATrackTurnsOnlyItsButtonOff) {
  for (const bool speed : {true, false}) {
    SCOPED_TRACE(speed ? "speed" : "spike");
    InUpgradeShop s;
    UserPrefs::Instance().Coins() = 1000;
    Button& bought = speed ? *s.shop->upgradeSpeedBtn : *s.shop->upgradeSpikeBtn;
    Button& other = speed ? *s.shop->upgradeSpikeBtn : *s.shop->upgradeSpeedBtn;
    // Nine presses leave 100 coins and a live button, which pins the change to the tenth press and
    // not to one before it.
    for (int i = 1; i <= 9; ++i) ASSERT_TRUE(test::press(*s.world, bought)) << "purchase " << i;
    EXPECT_TRUE(bought.interactable);
    ASSERT_TRUE(test::press(*s.world, bought));
    EXPECT_FALSE(bought.interactable) << "at once, after the tenth";
    // The balance is 0 by now, so this also shows that a lack of coins does not turn a button off.
    EXPECT_TRUE(other.interactable);
    EXPECT_FALSE(test::press(*s.world, bought)) << "a dead button takes no press";
    EXPECT_EQ(UserPrefs::Instance().Coins(), 0);
    EXPECT_EQ(speed ? s.upgrades().GetSpeedUpgradeIndex() : s.upgrades().GetSpikeUpgradeIndex(), 10);
  }
}

// A damaged count sells no more than a track holds: below none, or past what purchases could reach, it
// counts from the authored none, so the tenth purchase from there turns the button off.
TEST(UpgradeShop, AStoredCountNoPurchaseCouldReachSellsNoMoreThanATrackHolds) {
  const struct {
    const char* key;
    int stored;
  } cases[] = {
      {"HarvesterspeedIndex", -1},
      {"HarvesterspikeIndex", -5},
      {"HarvesterspeedIndex", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    // The bad count is in the store before the world is built, as it would be for a returning
    // player.
    InUpgradeShop s(test::store_with({{c.key, c.stored}}));
    test::step_frames(*s.world, 60);  // past the shop's first refresh
    UserPrefs::Instance().Coins() = 1000;
    // Compared as std::string because comparing two char pointers would compare addresses and not
    // text.
    const bool speed = std::string(c.key) == "HarvesterspeedIndex";
    Button& track = speed ? *s.shop->upgradeSpeedBtn : *s.shop->upgradeSpikeBtn;
    // Ten presses must succeed whatever the stored count was, and together they spend the 1000
    // coins.
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(test::press(*s.world, track)) << "purchase " << i;
    EXPECT_FALSE(track.interactable) << "a full track";
    EXPECT_FALSE(test::press(*s.world, track)) << "no eleventh";
    EXPECT_EQ(UserPrefs::Instance().Coins(), 0);
    // Counting on from the stored value would give 9 from -1 or 31 from 21; 10 shows that the
    // count restarted at none.
    EXPECT_EQ(s.world->prefs().get_int(c.key, -1), 10);
  }
}

TEST(UpgradeShop, AStoredFullTrackShowsADeadButtonASecondAfterTheShopsFirstFrame) {
  auto world = test::game_world(test::store_with({{"HarvesterspeedIndex", 10}}));
  world->step(test::kFrame);
  UpgradeShop& shop = *UpgradeShop::Instance();
  // Whatever an earlier refresh did, the scheduled one settles both buttons a second in.
  shop.upgradeSpeedBtn->interactable = true;
  // Both buttons are set to the opposite of what the refresh should leave, a dead speed button and
  // a live spike button, so the final checks cannot pass unless it ran.
  shop.upgradeSpikeBtn->interactable = false;
  // Counted from the shop's first frame, 58 frames are about 0.967 s, and the two stepped after
  // the next check bring it to 60 frames, one full second.
  test::step_frames(*world, 58);
  EXPECT_TRUE(shop.upgradeSpeedBtn->interactable) << "before the second is up";
  test::step_frames(*world, 2);
  EXPECT_FALSE(shop.upgradeSpeedBtn->interactable);
  EXPECT_TRUE(shop.upgradeSpikeBtn->interactable);
}

// Checks the state at three moments: in the shop, right after the press, and once the drive out
// has ended. The screens switch at the second, the stick and the zone only at the third.
TEST(UpgradeShop, BackHidesTheScreenAtOnceAndHandsTheHarvesterBackOnArrival) {
  InUpgradeShop s;
  UIManager& ui = *UIManager::Instance();
  HUD& hud = *HUD::Instance();
  HarvesterController& drive = *HarvesterManager::Instance()->harvesterController;
  EXPECT_FALSE(hud.levelUI->active_self()) << "hidden while the shop is open";
  EXPECT_FALSE(drive.joystick) << "the stick is taken away in the shop";
  EXPECT_EQ(HarvesterManager::Instance()->transform().position(), s.shop->upgradeShopIn->local_position());

  Button* back = test::control(*s.world, "UpgradeShop.OnClickBackUpgradeShop");
  // Stops the test here, since the next line dereferences the pointer.
  ASSERT_TRUE(back);
  ASSERT_TRUE(test::press(*s.world, *back));
  EXPECT_FALSE(ui.upgradeShopUI->active_self());
  EXPECT_TRUE(hud.levelUI->active_self());
  EXPECT_FALSE(drive.joystick) << "not before the harvester is out";

  test::step_frames(*s.world, 37);  // 0.6 s and a frame
  EXPECT_EQ(HarvesterManager::Instance()->transform().position(), s.shop->upgradeShopOut->local_position());
  // Compares addresses: the harvester must get back the very joystick that References holds.
  EXPECT_EQ(drive.joystick.get(), References::Instance()->joystick.get());
  EXPECT_TRUE(GameplayCamera::Instance()->follow);
  EXPECT_FALSE(test::upgrade_zone().isInShop) << "driving out re-arms the zone";
}

}  // namespace
}  // namespace fh::game
