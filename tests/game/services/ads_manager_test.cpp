// The ads manager on the real game scene: start-up, the interstitial and rewarded show requests, what
// they report, and the one level advance each request ends in.

#include "game/services/ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "platform/ads.h"
#include "platform/ui.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::kFrame;

// ads_world assigns these three ids to a manager it makes itself, which it does when the scene has
// none of its own. The scene may bring other ids, so tests on the game scene compare against the
// manager's fields and not against these constants.
const std::string kAppId = "ca-app-pub-5550123456789012~1122334455";
const std::string kInterstitialUnit = "ca-app-pub-5550123456789012/1000000001";
const std::string kRewardedUnit = "ca-app-pub-5550123456789012/2000000002";

// The game scene with its ads manager on the network's settings: the scene's own manager when it has
// one, else one made beside the scene, either way before its first frame. The network knows the
// manager's units.
std::unique_ptr<World> ads_world(AdNetworkSettings settings = {}, bool testBuild = false) {
  auto world = test::game_world();
  // The builder owns its copy of the settings and is mutable because it fills in the units. It
  // runs on each scene load, so the load count guards the set-up: after a reload the manager and
  // the network keep what the first load gave them.
  world->set_scene_builder([settings, testBuild](World& w) mutable {
    app::build_game_scene(w);
    if (w.scene_loads() > 1) return;
    AdsManager* ads = AdsManager::Instance();
    // This must follow build_game_scene, since that call may have registered the scene's own
    // manager. Asking earlier would find none and put a second one beside it.
    if (!ads) {
      ads = &w.create("Ads").add<AdsManager>();
      ads->appId = kAppId;
      ads->instertitialAdID = kInterstitialUnit;
      ads->rewardVideoAdID = kRewardedUnit;
    }
    ads->isTestBuild = testBuild;
    // A test build must fill from the test units alone.
    if (!testBuild) settings.units = {ads->instertitialAdID, ads->rewardVideoAdID};
    // Configured inside the builder, before the first frame, because the manager starts the
    // network on that frame and requests an ad as soon as it is up. Fill and failure rates set
    // later could miss that first request.
    w.service<Ads>().configure(settings);
  });
  return world;
}

// Looks the instance up on each call, so it follows whichever world is alive. The scene must have
// been built first; until then there is no instance to dereference.
AdsManager& manager() {
  return *AdsManager::Instance();
}

bool step_until(World& world, const std::function<bool()>& done, int most = 3000) {
  // The condition is tested before each step, so a condition that already holds costs no frame and
  // the world stops on the first frame that meets it. The limit of 3000 frames is 50 s at 60
  // frames a second. The condition runs once more for the return value, so it should have no side
  // effects.
  for (int i = 0; i < most && !done(); ++i) world.step(kFrame);
  return done();
}

// Up and running: initialised, the first interstitial requested and answered.
void start(World& world) {
  // Either answer ends the wait, so this also works with a fill rate of 0, where no ad is ever
  // loaded. With the usual timing it leaves the world at frame 43. A failed assertion here returns
  // from this helper alone; the calling test goes on.
  ASSERT_TRUE(step_until(world, [&] {
    for (const std::string& line : test::journal_summary(world))
      if (line == "game_analytics:design:iAd:Loaded" || line == "game_analytics:design:iAd:NoInventory")
        return true;
    return false;
  }));
}

int frame_of(const AnalyticsRecord& record) {
  // Rounds to the nearest frame because summed frame times are inexact: a quotient of 42.9999 must
  // count as frame 43, where a plain cast would give 42. It relies on steps of kFrame, so that
  // these numbers line up with the clock's frame count.
  return static_cast<int>(std::lround(record.game_time / kFrame));
}

// The ad flow in the journal from record `from` on, as "frame:what" with frames counted from `base`: the
// ads' design events, ad events as "ad:<action>:<type>" and, when asked for, level starts.
std::vector<std::string> ad_flow(World& world, std::size_t from = 0, std::uint64_t base = 0,
                                 bool levels = true) {
  // Lines come out in the order they were recorded, so the expected lists also fix the order of
  // events within one frame. Callers take `from` and `base` together, just before the action under
  // test, which leaves start-up out and makes that moment frame 0.
  std::vector<std::string> out;
  const auto& records = world.service<AnalyticsLog>().records();
  for (std::size_t i = from; i < records.size(); ++i) {
    const AnalyticsRecord& r = records[i];
    std::string what;
    if (r.event == "design") {
      // A design event with no name reads as an empty string and is dropped by the filter below
      // instead of throwing.
      what = args_of(r).value("name", std::string());
      const bool ads = what.starts_with("iAd:") || what.starts_with("rAd:") || what.starts_with("AdMob:");
      if (!ads && !(levels && what.starts_with("Level:") && what.ends_with(":Started"))) continue;
    } else if (r.event == "ad") {
      what = "ad:" + args_of(r).value("action", std::string()) + ":" +
             args_of(r).value("ad_type", std::string());
    } else {
      continue;
    }
    // The base is cast to int before the subtraction, so a record older than the base shows a
    // negative frame instead of a huge unsigned number. A record at frame 44 with base 43 becomes
    // "1:...".
    out.push_back(std::to_string(frame_of(r) - static_cast<int>(base)) + ":" + what);
  }
  return out;
}

std::size_t journal_size(World& world) {
  return world.service<AnalyticsLog>().records().size();
}

std::size_t level_starts(World& world) {
  // Counts the publisher's records, not the design events that ad_flow lists. The scene's own
  // start is among them, so a freshly started game gives 1 and one advance gives 2.
  return test::journal(world, "publisher", "level_start").size();
}

TEST(AdsManager, StartsTheNetworkOnItsFirstFrameAndRequestsTheFirstInterstitialOnceItIsUp) {
  // The capture has to exist before the start, because the three id lines checked at the end are
  // logged during start-up.
  log::Capture capture;
  auto world = ads_world();
  start(*world);
  // Initialisation takes 12 frames, from 1 to 13, and the request goes out in the frame that
  // reports it done. The answer comes 30 frames later, at 13 + 30 = 43. The later tests count on
  // the same gap of 30 between a request and its answer.
  const std::vector<std::string> expected = {"1:AdMob:Init", "13:AdMob:Initialized", "13:iAd:Request",
                                             "43:ad:loaded:interstitial", "43:iAd:Loaded"};
  EXPECT_EQ(ad_flow(*world, 0, 0, false), expected) << "no rewarded ad is asked for at start-up";
  EXPECT_TRUE(manager().interstitial->is_loaded());
  EXPECT_FALSE(manager().rewardBasedVideo->is_loaded());
  EXPECT_EQ(args_of(test::journal(*world, "game_analytics", "ad")[0])["placement"],
            manager().instertitialAdID);

  Ads& ads = world->service<Ads>();
  EXPECT_TRUE(ads.ios_app_pause_on_background());
  EXPECT_EQ(ads.request_configuration().test_device_ids.size(), 2u);
  EXPECT_EQ(ads.request_configuration().test_device_ids[0], "SIMULATOR");
  EXPECT_EQ(ads.request_configuration().tag, TagForChildDirectedTreatment::Unspecified);
  EXPECT_TRUE(capture.contains("APP ID Key: " + manager().appId));
  EXPECT_TRUE(capture.contains("interstitial Key: " + manager().instertitialAdID));
  EXPECT_TRUE(capture.contains("Rewarded Key: " + manager().rewardVideoAdID));
}

TEST(AdsManager, ATestBuildLoadsTheNetworksTestUnitsAndStillReportsTheConfiguredOnes) {
  for (const bool testBuild : {false, true}) {
    SCOPED_TRACE(testBuild ? "test build" : "release build");
    AdNetworkSettings settings;
    auto world = ads_world(settings, testBuild);
    start(*world);
    // The unit actually loaded and the one reported differ in a test build: the ad object carries
    // the network's test unit, while the journal's placement stays the configured id. Both sides
    // are checked, so neither can follow the other unnoticed.
    EXPECT_EQ(manager().interstitial->unit(),
              testBuild ? std::string(Ads::kTestInterstitialUnit) : manager().instertitialAdID);
    EXPECT_EQ(manager().rewardBasedVideo->unit(),
              testBuild ? std::string(Ads::kTestRewardedUnit) : manager().rewardVideoAdID);
    const auto adEvents = test::journal(*world, "game_analytics", "ad");
    ASSERT_EQ(adEvents.size(), 1u);
    EXPECT_EQ(args_of(adEvents[0])["placement"], manager().instertitialAdID);
  }
}

TEST(AdsManager, ALoadedInterstitialIsShownAndItsCloseStartsTheNextLevelOnTheFollowingFrame) {
  auto world = ads_world();
  start(*world);
  // Completes the level directly, without harvesting. Because level 1 is complete, the advance
  // below starts level 2; tests that press without this step see level 1 start again.
  LevelManager::Instance()->collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  test::step_frames(*world, 125);
  const std::size_t from = journal_size(*world);
  // The press is made between frames, so the current frame count is the press's frame 0 and the
  // network's first reaction falls on frame 1.
  const std::uint64_t pressed = world->clock().frame_count();

  manager().showInstertitial();
  // Showing uses the ad up at once, before any frame runs. This is why a new one has to be
  // requested after the close.
  EXPECT_FALSE(manager().interstitial->is_loaded());
  ASSERT_TRUE(world->service<Ads>().showing());
  test::step_frames(*world, 120);
  EXPECT_EQ(level_starts(*world), 1u) << "no level while the ad plays";
  EXPECT_TRUE(world->service<Ads>().close_shown_ad());  // the player's close control, at frame 120
  test::step_frames(*world, 60);

  // The close is asked for after 120 steps and handled in the next one, so Displayed, the new
  // request and the level start share frame 121. The requested ad arrives 30 frames later, at 151.
  const std::vector<std::string> expected = {"0:iAd:Show",
                                             "1:ad:show:interstitial",
                                             "1:iAd:Open",
                                             "121:iAd:Displayed",
                                             "121:iAd:Request",
                                             "121:Level:2:Started",
                                             "151:ad:loaded:interstitial",
                                             "151:iAd:Loaded"};
  EXPECT_EQ(ad_flow(*world, from, pressed), expected);
  EXPECT_EQ(level_starts(*world), 2u);
}

TEST(AdsManager, AnInterstitialThatPlaysToItsEndStartsOneLevel) {
  auto world = ads_world();
  start(*world);
  manager().showInstertitial();
  // An ad left alone ends in its 300th frame, 5 s at 60 a second, and the level starts in that
  // same frame. Stopping at 299 first proves it does not start early; the last 120 frames would
  // expose a second advance.
  test::step_frames(*world, 299);
  EXPECT_EQ(level_starts(*world), 1u);
  test::step_frames(*world, 1);  // 5 s
  EXPECT_EQ(level_starts(*world), 2u);
  test::step_frames(*world, 120);
  EXPECT_EQ(level_starts(*world), 2u);
}

TEST(AdsManager, APressWithNoAdLoadedStartsTheNextLevelAtOnceAndAsksForAnAd) {
  struct Case {
    const char* name;
    double fill_rate;
    // A pointer to member lets both requests run through the same steps and checks.
    void (AdsManager::*press)();
    std::vector<std::string> expected;
  };
  // Neither case has an ad ready: the first has none filled, and in the second no rewarded ad has
  // been requested since launch. The advance comes on frame 1 and does not wait for the network's
  // answer on frame 30, even when that answer is a loaded ad.
  const Case cases[] = {
      {"interstitial, none filled",
       0.0,
       &AdsManager::showInstertitial,
       {"0:iAd:Show", "0:iAd:Request", "1:Level:1:Started", "30:iAd:NoInventory"}},
      {"the first rewarded request after launch",
       1.0,
       &AdsManager::showRewardVideoAds,
       {"0:rAd:Show", "0:rAd:Request", "1:Level:1:Started", "30:ad:loaded:rewarded_video", "30:rAd:Loaded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetworkSettings settings;
    settings.fill_rate = c.fill_rate;
    auto world = ads_world(settings);
    start(*world);
    const std::size_t from = journal_size(*world);
    const std::uint64_t pressed = world->clock().frame_count();
    (manager().*c.press)();
    test::step_frames(*world, 40);
    EXPECT_EQ(ad_flow(*world, from, pressed), c.expected);
    EXPECT_EQ(level_starts(*world), 2u);
  }
}

// The first level completed and its win screen up, the network up as `start` leaves it.
void win_screen(World& world) {
  // The start comes first because it builds the scene, and the level and game managers used next
  // exist only after that.
  start(world);
  LevelManager::Instance()->collectionCount = 40;
  GameManager::Instance()->LevelCompleted(40);
  // Waits for the canvas itself instead of a fixed number of frames, since its buttons are what
  // the callers press.
  ASSERT_TRUE(step_until(world, [] { return UIManager::Instance()->winCanvas->active_self(); }));
}

Button* win_control(World& world, std::string_view action) {
  Button* button = test::control(world, action);
  // A fatal assertion cannot be used in a function that returns a value, so a control that is not
  // found is reported here and returned as null. Callers check the pointer before they press it.
  EXPECT_TRUE(button) << action;
  return button;
}

// These must match the action text on the scene's buttons, since that is how a control is looked
// up.
constexpr std::string_view kNextField = "AdsManager.showInstertitial";
constexpr std::string_view kWatchAnAd = "AdsManager.showRewardVideoAds";

TEST(AdsManager, AWinScreenPressWithNoAdStartsTheNextLevelOnTheFrameAfterThePress) {
  struct Case {
    const char* name;
    double fill_rate;
    std::string_view control;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"NEXT FIELD, none filled",
       0.0,
       kNextField,
       {"0:iAd:Show", "0:iAd:Request", "1:Level:2:Started", "30:iAd:NoInventory"}},
      {"WATCH AN AD, the first after launch",
       1.0,
       kWatchAnAd,
       {"0:rAd:Show", "0:rAd:Request", "1:Level:2:Started", "30:ad:loaded:rewarded_video", "30:rAd:Loaded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetworkSettings settings;
    settings.fill_rate = c.fill_rate;
    auto world = ads_world(settings);
    win_screen(*world);
    const std::size_t from = journal_size(*world);
    // The press lands inside the next frame, before its hooks, as the window's and the bot's do.
    const std::uint64_t pressed = world->clock().frame_count() + 1;
    // The button is found before the press frame begins; press_in_frame then runs that frame with
    // the press inside it. Hence the count above is one higher than in the tests that call the
    // manager between frames.
    Button* button = win_control(*world, c.control);
    ASSERT_TRUE(button);
    ASSERT_TRUE(test::press_in_frame(*world, {button}));
    EXPECT_EQ(level_starts(*world), 1u) << "not in the press's own frame";
    test::step_frames(*world, 40);
    EXPECT_EQ(ad_flow(*world, from, pressed), c.expected);
    const auto starts = test::journal(*world, "publisher", "level_start");
    ASSERT_EQ(starts.size(), 2u);
    // The publisher's record has to fall in the same frame as the design event in the expected
    // list, one after the press.
    EXPECT_EQ(frame_of(starts[1]), static_cast<int>(pressed) + 1);
  }
}

TEST(AdsManager, BothWinScreenControlsPressedInOneFrameAdvanceTheLevelOnce) {
  struct Case {
    const char* name;
    std::vector<std::string_view> controls;
  };
  // With an interstitial loaded and no rewarded ad yet: WATCH AN AD advances with no ad, NEXT FIELD
  // would show one whose close advances again.
  const Case cases[] = {
      {"WATCH AN AD, then NEXT FIELD", {kWatchAnAd, kNextField}},
      {"NEXT FIELD, then WATCH AN AD", {kNextField, kWatchAnAd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = ads_world();
    win_screen(*world);
    ASSERT_TRUE(manager().interstitial->is_loaded());
    const Level& level = *LevelManager::Instance()->currentLevel;
    // Read before the presses, because the advance moves the deck. The check at the end is on the
    // distance travelled, so it holds wherever the deck began.
    const float deckX = level.DECK->transform().position().x;
    std::vector<Button*> buttons;
    for (const std::string_view action : c.controls) buttons.push_back(win_control(*world, action));
    ASSERT_NE(buttons[0], nullptr);
    ASSERT_NE(buttons[1], nullptr);
    // Both presses go into a single frame, in the order given, so the second arrives while the
    // first one's advance is still outstanding.
    test::press_in_frame(*world, buttons);
    // An interstitial runs 300 frames and its close advances one frame later at most. 600 frames
    // leave room for a second advance to show up whichever button came first.
    test::step_frames(*world, 600);  // past the end of any interstitial and its close

    std::size_t shows = 0;
    // The whole journal is searched from the start, since nothing before the presses asks for a
    // show. Each press that gets through adds one Show line, even when no ad is available.
    for (const std::string& line : ad_flow(*world, 0, 0, false))
      shows += line.ends_with(":iAd:Show") || line.ends_with(":rAd:Show");
    EXPECT_EQ(shows, 1u) << "the second press does nothing";
    EXPECT_EQ(level_starts(*world), 2u) << "one advance";
    const std::vector<std::string> events = test::design_events(*world);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Level:2:Started"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Level:3:Started"), 0);
    EXPECT_FLOAT_EQ(level.DECK->transform().position().x, deckX + 100.0f) << "the deck rode once";
    EXPECT_EQ(LevelManager::Instance()->increase, 100);
    EXPECT_FALSE(world->service<Ads>().showing());
  }
}

// Up, with a rewarded ad loaded by a first request (whose advance is behind us).
void with_rewarded_loaded(World& world) {
  start(world);
  // No rewarded ad is loaded at start-up, so this first request finds none, asks for one and
  // advances the level a frame later. The wait lasts until the ad arrives, 30 frames on, so
  // callers must take their level count after this helper.
  manager().showRewardVideoAds();
  ASSERT_TRUE(step_until(world, [] { return manager().rewardBasedVideo->is_loaded(); }));
}

TEST(AdsManager, ARewardedAdAdvancesOnlyWhenWatchedToTheEndAndItsCloseAsksForAnother) {
  struct Case {
    const char* name;
    int close_at;  // frames after the press; 0 lets it play out (15 s)
    std::size_t advances;
    std::vector<std::string> expected;
  };
  // The reward decides the advance. Closed at frame 600, the ad gives no reward, no Displayed
  // event and no level, just a new request on 601. Left alone it ends at 15 × 60 = 900, where
  // reward, request and level start share one frame. The new ad follows 30 frames after the
  // request in both cases.
  const Case cases[] = {
      {"closed early",
       600,
       0,
       {"0:rAd:Show", "1:ad:show:rewarded_video", "1:rAd:Open", "601:rAd:Request",
        "631:ad:loaded:rewarded_video", "631:rAd:Loaded"}},
      {"watched to the end",
       0,
       1,
       {"0:rAd:Show", "1:ad:show:rewarded_video", "1:rAd:Open", "900:ad:reward_received:rewarded_video",
        "900:rAd:Displayed", "900:rAd:Request", "900:Level:1:Started", "930:ad:loaded:rewarded_video",
        "930:rAd:Loaded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = ads_world();
    with_rewarded_loaded(*world);
    const std::size_t starts = level_starts(*world);
    const std::size_t from = journal_size(*world);
    const std::uint64_t pressed = world->clock().frame_count();
    manager().showRewardVideoAds();
    if (c.close_at > 0) {
      test::step_frames(*world, c.close_at);
      EXPECT_TRUE(world->service<Ads>().close_shown_ad());
    }
    test::step_frames(*world, 1200);
    EXPECT_EQ(ad_flow(*world, from, pressed), c.expected);
    EXPECT_EQ(level_starts(*world), starts + c.advances);
  }
}

TEST(AdsManager, AFailedShowCountsAsFinished) {
  struct Case {
    bool rewarded;
    std::vector<std::string> after_press;  // relative to the press frame
  };
  // The advance comes on frame 1 for both kinds, but the interstitial alone also asks for a
  // replacement in that frame. The rewarded list has no request, and adding one would break this
  // expectation.
  const Case cases[] = {
      {false,
       {"0:iAd:Show", "1:ad:failed_show:interstitial", "1:iAd:Failed", "1:iAd:Request", "1:Level:1:Started"}},
      {true, {"0:rAd:Show", "1:ad:failed_show:rewarded_video", "1:rAd:Failed", "1:Level:1:Started"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rewarded ? "rewarded" : "interstitial");
    AdNetworkSettings settings;
    // Ads still load with this setting; what fails is showing them. The test therefore gets past
    // the loaded check, unlike the cases with a fill rate of 0.
    settings.show_failure_rate = 1.0;
    auto world = ads_world(settings);
    if (c.rewarded)
      with_rewarded_loaded(*world);
    else
      start(*world);
    const std::size_t starts = level_starts(*world);
    const std::size_t from = journal_size(*world);
    const std::uint64_t pressed = world->clock().frame_count();
    if (c.rewarded)
      manager().showRewardVideoAds();
    else
      manager().showInstertitial();
    // Three frames are enough for the failure and the advance, and stop well before the
    // replacement ad's answer on frame 31 could add lines to the list.
    test::step_frames(*world, 3);
    EXPECT_EQ(ad_flow(*world, from, pressed), c.after_press);
    EXPECT_EQ(level_starts(*world), starts + 1);
  }
}

TEST(AdsManager, ShowRequestsBeforeTheNetworkIsUpOnlyReportThemselves) {
  auto world = ads_world();
  // One frame starts the initialisation, which is not done until frame 13, so both requests below
  // arrive in between.
  world->step(kFrame);
  manager().showInstertitial();
  manager().showRewardVideoAds();
  test::step_frames(*world, 100);
  // Each early request leaves its Show line and nothing more: no advance and no ad request of its
  // own. The request on frame 13 is the usual start-up one, and its ad is not shown on arrival, so
  // an early press is not kept for later.
  const std::vector<std::string> expected = {"1:AdMob:Init",   "1:iAd:Show",
                                             "1:rAd:Show",     "13:AdMob:Initialized",
                                             "13:iAd:Request", "43:ad:loaded:interstitial",
                                             "43:iAd:Loaded"};
  EXPECT_EQ(ad_flow(*world, 0, 0, false), expected);
  EXPECT_EQ(level_starts(*world), 1u) << "only the scene's own start";
}

TEST(AdsManager, SeveralRequestsInOneFrameAdvanceOnce) {
  AdNetworkSettings settings;
  // With nothing to show, each of the three requests would advance the level if it were made
  // alone, so one advance in total means they share one pending advance.
  settings.fill_rate = 0.0;
  auto world = ads_world(settings);
  start(*world);
  const std::size_t starts = level_starts(*world);
  manager().showInstertitial();
  manager().showRewardVideoAds();
  manager().showInstertitial();
  test::step_frames(*world, 120);
  EXPECT_EQ(level_starts(*world), starts + 1);
}

TEST(AdsManager, ASecondManagerInAReloadedSceneRemovesItselfAndTheFirstKeepsWorking) {
  auto world = ads_world();
  start(*world);
  AdsManager* first = AdsManager::Instance();
  GameManager::Instance()->Restart();
  // The step lets the restart take effect. The new manager is then added to the reloaded scene,
  // while the first one is still registered.
  world->step(kFrame);
  Object& again = world->create("Ads again");
  again.add<AdsManager>();
  // The reference above may not be used once the object is destroyed. This handle turns false at
  // that point, which is what the check below reads.
  const Ref<Object> second(again);
  test::step_frames(*world, 2);

  EXPECT_EQ(AdsManager::Instance(), first);
  EXPECT_FALSE(second) << "the second manager's object is gone";
  EXPECT_TRUE(first->object().kept_on_load());
  std::size_t inits = 0;
  for (const std::string& line : ad_flow(*world)) inits += line.ends_with(":AdMob:Init");
  EXPECT_EQ(inits, 1u) << "one initialisation of the network";

  const std::size_t starts = level_starts(*world);
  first->showInstertitial();
  // The loaded interstitial plays for 300 frames, and one more leaves room for the advance.
  test::step_frames(*world, 301);
  EXPECT_EQ(level_starts(*world), starts + 1);
}

TEST(AdsManager, AnAdvanceLeftPendingByAFinishedGameDoesNotCarryIntoTheNext) {
  {
    AdNetworkSettings settings;
    settings.fill_rate = 0.0;
    auto world = ads_world(settings);
    start(*world);
    // The inner block destroys this world straight after the request, with no step in between, so
    // the advance is never carried out there.
    manager().showInstertitial();  // pending, and the game ends before its frame
  }
  auto world = ads_world();
  start(*world);
  // A leftover advance would fire on the first of these frames and bring the count to 2.
  test::step_frames(*world, 10);
  EXPECT_EQ(level_starts(*world), 1u);
}

TEST(AdsManager, WithoutALevelManagerTheAdvanceIsWarnedAbout) {
  // A bare world without the game scene, so no level manager exists. The manager and its
  // interstitial id have to be set up by hand.
  World world;
  AdsManager& ads = world.create("Ads").add<AdsManager>();
  ads.instertitialAdID = kInterstitialUnit;
  AdNetworkSettings settings;
  settings.fill_rate = 0.0;
  world.service<Ads>().configure(settings);
  // Goes past frame 13, when the network is up. Before that a request would only report itself,
  // and no advance would be attempted to warn about.
  test::step_frames(world, 20);
  log::Capture capture;
  ads.showInstertitial();
  world.step(kFrame);
  EXPECT_TRUE(capture.contains("Rewarde User via update"));
  EXPECT_TRUE(capture.contains("no LevelManager"));
}

TEST(AdsManager, TheSceneSetsTheIdentifiersAndTheTestBuildFlag) {
  World world;
  const TypeInfo* type = Registry::global().find("AdsManager");
  ASSERT_NE(type, nullptr);
  // The keys are the names a scene file has to use, with the same spelling as the members.
  const Json fields = {{"appId", kAppId},
                       {"instertitialAdID", kInterstitialUnit},
                       {"rewardVideoAdID", kRewardedUnit},
                       {"isTestBuild", true}};
  ParseContext context("Scenes/Game.json", world.resources(), true);
  // Parsing does not touch a component: it returns a function that writes the values into
  // whichever instance it is given. The component made here is never added to the world, so none
  // of its frame hooks run.
  const auto apply = type->parse_fields(view(fields), context);
  const std::unique_ptr<Component> made = type->make_component();
  apply(type->component_self(made.get()), Resolver(nullptr, &world.resources()));
  // Casting to a reference throws if the registry made another type, which fails the test instead
  // of reading the wrong object.
  const auto& ads = dynamic_cast<const AdsManager&>(*made);
  EXPECT_EQ(ads.appId, kAppId);
  EXPECT_EQ(ads.instertitialAdID, kInterstitialUnit);
  EXPECT_EQ(ads.rewardVideoAdID, kRewardedUnit);
  EXPECT_TRUE(ads.isTestBuild);
}

}  // namespace
}  // namespace fh::game
