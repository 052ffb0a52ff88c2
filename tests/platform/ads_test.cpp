// The ad network: fill and no fill after the load latency, shows that play for their length or close
// early, show failures, test units, initialisation, the main-thread executor, and the same run for the
// same seed. Every event comes on the network's thread, between frames' worth of main-thread work.

#include "platform/ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"

namespace fh::test {
namespace {

// Steps a World in frames of 1/60 s and compares the ad events that arrive with exact expected
// lists. A Trace subscribes to an ad and writes each event down with its frame number and thread,
// so timing, order and thread are checked from one record. Most of the tests use the fixture's
// World through frames(), while table tests build a new World and Trace per case. Order matters:
// settings go in before the ads are made, a Trace sees just what comes after watch(), and at the
// default latency a load needs 30 steps before its ad can be shown.
constexpr double kFrame = 1.0 / 60;
const std::string kInterstitial(Ads::kTestInterstitialUnit);
const std::string kRewarded(Ads::kTestRewardedUnit);

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added code. The "?" covers a value outside the enum.
const char* code_name(AdErrorCode code) {
  switch (code) {
    case AdErrorCode::InvalidRequest:
      return "invalid_request";
    case AdErrorCode::NoFill:
      return "no_fill";
    case AdErrorCode::NotReady:
      return "not_ready";
    case AdErrorCode::AlreadyShowing:
      return "already_showing";
    case AdErrorCode::InternalError:
      return "internal_error";
  }
  return "?";
}

// What arrived, as "frame:label:event", and on which thread.
struct Trace {
  // Must be set before the first event or hook: note() reads the frame count through it without a
  // null check.
  World* world = nullptr;
  std::vector<std::string> lines;
  // Runs parallel to lines, since note() pushes to both: threads[i] is the thread that wrote
  // lines[i].
  std::vector<std::thread::id> threads;
  // Filled by the two failure events alone, so its indexes do not match those of lines.
  std::vector<std::string> messages;

  // Called from the network thread for ad events and from the main thread for hooks, with no lock.
  // It relies on deliveries not overlapping the main thread's own work.
  void note(const std::string& what) {
    lines.push_back(std::to_string(world->clock().frame_count()) + ":" + what);
    threads.push_back(std::this_thread::get_id());
  }
  // The handlers capture this Trace by pointer and the label by value, so the Trace must stay at
  // its address for as long as the ad can deliver. Events from before the call are not recorded.
  void watch(Ad& ad, const std::string& label) {
    ad.on_ad_loaded.subscribe([this, label] { note(label + ":loaded"); });
    ad.on_ad_failed_to_load.subscribe([this, label](const AdError& e) {
      note(label + ":load_failed:" + code_name(e.code));
      messages.push_back(e.message);
    });
    ad.on_ad_opening.subscribe([this, label] { note(label + ":opening"); });
    ad.on_ad_failed_to_show.subscribe([this, label](const AdError& e) {
      note(label + ":show_failed:" + code_name(e.code));
      messages.push_back(e.message);
    });
    ad.on_ad_closed.subscribe([this, label] { note(label + ":closed"); });
    // An interstitial has no reward event; the cast gives null for it and the subscription is
    // skipped.
    if (auto* rewarded = dynamic_cast<RewardedAd*>(&ad))
      rewarded->on_user_earned_reward.subscribe([this, label](const Reward&) { note(label + ":reward"); });
  }
};

// Writes down the frame hooks of its own object, to place the events within the frame.
class Hooks : public Component {
 public:
  // Set through the reference that add() returns, before the first step, because both hooks
  // dereference it unchecked.
  Trace* trace = nullptr;

 protected:
  void on_first_frame() override { trace->note("hook:first"); }
  void on_frame() override { trace->note("hook:frame"); }
};

class AdsTest : public testing::Test {
 protected:
  AdsTest() { trace.world = &world; }

  // Takes the settings by value and overwrites units, so a list set by the caller is lost.
  // configure({}) therefore means the defaults plus these two units.
  void configure(AdNetworkSettings settings) {
    settings.units = {"app/interstitial", "app/rewarded"};
    ads.configure(settings);
  }
  // n frames are n/60 s of game time: frames(30) is 0.5 s, frames(600) is 10 s.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kFrame);
  }

  // Declared before ads because members are built in declaration order and ads is fetched from it.
  World world;
  Ads& ads = world.service<Ads>();
  Trace trace;
};

TEST_F(AdsTest, LoadsAnswerAfterTheLatencyOnTheNetworkThreadBeforeTheFramesHooks) {
  auto ad = ads.make_interstitial(kInterstitial);
  trace.watch(*ad, "i");
  // The hooks write to the same Trace as the ad, which puts events and frame hooks into one
  // ordered list.
  world.create("Hooks").add<Hooks>().trace = &trace;
  ad->load(AdRequest{});
  // 29/60 s is about 0.483 s, one frame short of the 0.5 s latency.
  frames(29);
  EXPECT_FALSE(ad->is_loaded());
  EXPECT_EQ(trace.lines.back(), "29:hook:frame") << "nothing before the latency: " << trace.lines.size();
  frames(1);  // 0.5 s
  EXPECT_TRUE(ad->is_loaded());
  // Compares the last two lines together, which fixes the order inside frame 30: the delivery
  // first, then on_frame.
  const std::vector<std::string> frame30(trace.lines.end() - 2, trace.lines.end());
  EXPECT_EQ(frame30, (std::vector<std::string>{"30:i:loaded", "30:hook:frame"}));
  // The second entry from the end belongs to "30:i:loaded" and the last one to the hook that
  // followed it.
  EXPECT_EQ(trace.threads[trace.threads.size() - 2], ads.network_thread());
  EXPECT_NE(ads.network_thread(), std::this_thread::get_id());
  EXPECT_EQ(trace.threads.back(), std::this_thread::get_id());
}

TEST_F(AdsTest, WhichUnitsFill) {
  struct Case {
    const char* name;
    AdKind kind;
    std::string unit;
    // Rates of 0 and 1 keep the outcome of a case from depending on a random draw.
    double fill_rate;
    const char* expected;
  };
  const Case cases[] = {
      {"interstitial test unit", AdKind::Interstitial, kInterstitial, 1.0, "loaded"},
      {"rewarded test unit", AdKind::Rewarded, kRewarded, 1.0, "loaded"},
      {"configured unit", AdKind::Rewarded, "app/rewarded", 1.0, "loaded"},
      {"no fill at rate 0, test unit too", AdKind::Interstitial, kInterstitial, 0.0, "load_failed:no_fill"},
      {"unit unknown to the network", AdKind::Interstitial, "someone/else", 1.0, "load_failed:no_fill"},
      {"test unit of the other format", AdKind::Rewarded, kInterstitial, 1.0, "load_failed:invalid_request"},
      {"empty unit", AdKind::Interstitial, "", 1.0, "load_failed:invalid_request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new World per case restarts the frame count and the settings, which is why each expected
    // line begins with "30:".
    World one;
    Trace seen;
    seen.world = &one;
    Ads& network = one.service<Ads>();
    AdNetworkSettings settings;
    settings.fill_rate = c.fill_rate;
    settings.units = {"app/interstitial", "app/rewarded"};
    network.configure(settings);
    std::shared_ptr<Ad> ad;
    if (c.kind == AdKind::Interstitial)
      ad = network.make_interstitial(c.unit);
    else
      ad = network.make_rewarded(c.unit);
    seen.watch(*ad, "ad");
    ad->load(AdRequest{});
    for (int i = 0; i < 30; ++i) one.step(kFrame);
    // Compares the whole list, so a second answer or an event of another sort fails the case as
    // well.
    EXPECT_EQ(seen.lines, std::vector<std::string>{"30:ad:" + std::string(c.expected)});
    EXPECT_EQ(ad->is_loaded(), std::string(c.expected) == "loaded");
    // A case that loads leaves no message to look at, and an empty unit would be found in any
    // text, so neither is searched.
    if (!seen.messages.empty() && !c.unit.empty()) {
      EXPECT_NE(seen.messages[0].find(c.unit), std::string::npos) << "the error names the unit";
    }
  }
}

TEST_F(AdsTest, AUnitThatCannotFillIsWarnedAboutWhenItsAdIsMade) {
  configure({});
  // Opened after configure, so that what it holds comes from making the ads.
  log::Capture capture;
  ads.make_interstitial("app/interstitial");
  ads.make_rewarded(kRewarded);
  // Known units must stay silent. This also means the two lines counted below belong to the two
  // bad units.
  EXPECT_TRUE(capture.lines().empty());
  ads.make_rewarded("app/typo");
  ads.make_rewarded(kInterstitial);
  // An assertion, not an expectation, because the next lines index into the list.
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Warning);
  EXPECT_TRUE(capture.contains("\"app/typo\"")) << capture.lines()[0].text;
  EXPECT_TRUE(capture.contains("interstitial test unit")) << capture.lines()[1].text;
}

TEST_F(AdsTest, ASecondLoadWhileOneIsUnderWayIsIgnoredAndALoadedAdStaysLoadedWhileReloading) {
  AdNetworkSettings settings;
  // 0.25 s is 15 frames.
  settings.load_latency = 0.25;
  configure(settings);
  auto ad = ads.make_rewarded(kRewarded);
  trace.watch(*ad, "r");
  ad->load(AdRequest{});
  frames(5);
  // Comes at frame 5 with the first load pending. Had it restarted the wait, the answer would come
  // at frame 20; had it been queued, there would be an extra line.
  ad->load(AdRequest{});
  frames(10);  // 0.25 s
  // The first load was answered at frame 15, so this one is accepted and answers at 15 + 15 = 30.
  // The ad must stay usable during that wait.
  ad->load(AdRequest{});
  EXPECT_TRUE(ad->is_loaded());
  frames(15);
  EXPECT_TRUE(ad->is_loaded());
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"15:r:loaded", "30:r:loaded"}));
}

TEST_F(AdsTest, AShownAdPlaysForItsLengthThenCloses) {
  struct Case {
    AdKind kind;
    double length;
    std::vector<std::string> events;
  };
  // Shown at frame 30; opening at the next delivery, the rest at 30 + length * 60.
  const Case cases[] = {
      {AdKind::Interstitial, 5.0, {"31:ad:opening", "330:ad:closed"}},
      {AdKind::Rewarded, 15.0, {"31:ad:opening", "930:ad:reward", "930:ad:closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    World one;
    Ads& network = one.service<Ads>();
    Trace seen;
    seen.world = &one;
    // The two factories give different pointer types; converting one arm to the base gives the
    // conditional a common type.
    std::shared_ptr<Ad> ad = c.kind == AdKind::Interstitial
                                 ? std::shared_ptr<Ad>(network.make_interstitial(kInterstitial))
                                 : network.make_rewarded(kRewarded);
    ad->load(AdRequest{});
    for (int i = 0; i < 30; ++i) one.step(kFrame);
    // Watched after the load has been answered, so the list starts with the opening event.
    seen.watch(*ad, "ad");
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    // Checked before the next step: the ad is used up inside show() itself, ahead of its opening
    // event.
    EXPECT_FALSE(ad->is_loaded()) << "a shown ad is used up";
    ASSERT_TRUE(network.showing());
    EXPECT_EQ(network.showing()->kind, c.kind);
    EXPECT_EQ(network.showing()->unit, ad->unit());
    EXPECT_EQ(network.showing()->length, c.length);
    EXPECT_EQ(network.showing()->elapsed, 0.0);
    // 300 frames for the interstitial and 900 for the rewarded ad. Both are even, so the two
    // halves below add up exactly.
    const int frames = static_cast<int>(c.length * 60);
    for (int i = 0; i < frames / 2; ++i) one.step(kFrame);
    ASSERT_TRUE(network.showing());
    EXPECT_NEAR(network.showing()->elapsed, c.length / 2, 1e-9);
    // With the first half this makes 299 or 899 steps, one short of the end.
    for (int i = 0; i < frames / 2 - 1; ++i) one.step(kFrame);
    EXPECT_TRUE(network.showing()) << "one frame before the end";
    one.step(kFrame);
    EXPECT_FALSE(network.showing());
    // Another second of frames, in which a late or repeated event would show up in the list.
    for (int i = 0; i < 60; ++i) one.step(kFrame);
    EXPECT_EQ(seen.lines, c.events);
    EXPECT_FALSE(ad->is_loaded());
  }
}

TEST_F(AdsTest, AFinishedAdWaitsForThePlayersCloseWhenItDoesNotCloseItself) {
  AdNetworkSettings settings;
  settings.close_when_finished = false;
  // One second is 60 frames: shown at frame 30, the ad finishes at frame 90.
  settings.rewarded_length = 1.0;
  configure(settings);
  auto ad = ads.make_rewarded(kRewarded);
  ad->load(AdRequest{});
  frames(30);
  trace.watch(*ad, "r");
  ad->show();
  // Stops at frame 89, the last one before the reward is due.
  frames(59);
  EXPECT_FALSE(ads.showing()->reward_earned);
  frames(1);
  ASSERT_TRUE(ads.showing());
  EXPECT_TRUE(ads.showing()->reward_earned);
  frames(120);
  ASSERT_TRUE(ads.showing()) << "still up, waiting for the tap";
  // Two seconds have passed since the end, yet elapsed stands at the ad's length and does not run
  // on.
  EXPECT_EQ(ads.showing()->elapsed, 1.0);
  // Called at frame 210. The ad leaves the screen within the call, while its closed event waits
  // for the delivery of frame 211.
  EXPECT_TRUE(ads.close_shown_ad());
  EXPECT_FALSE(ads.showing());
  frames(1);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"31:r:opening", "90:r:reward", "211:r:closed"}));
}

TEST_F(AdsTest, ClosingEarlyClosesAtTheNextDeliveryAndEarnsNoReward) {
  auto rewarded = ads.make_rewarded(kRewarded);
  auto interstitial = ads.make_interstitial(kInterstitial);
  rewarded->load(AdRequest{});
  interstitial->load(AdRequest{});
  frames(30);
  trace.watch(*rewarded, "r");
  trace.watch(*interstitial, "i");
  EXPECT_FALSE(ads.close_shown_ad()) << "nothing on screen";
  rewarded->show();
  // 10 s of the rewarded ad's 15 s, so the close at frame 630 comes before the reward is earned.
  frames(600);
  EXPECT_TRUE(ads.close_shown_ad());
  EXPECT_FALSE(ads.showing()) << "off screen at once";
  frames(1);
  // Shown at frame 631, right after the first ad's closed event was delivered, to check that the
  // screen is free again by then.
  interstitial->show();
  frames(2);
  EXPECT_TRUE(ads.close_shown_ad());
  // 20 s is longer than either ad, so a reward or a second close left over from the original
  // lengths would have arrived by now.
  frames(1200);
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"31:r:opening", "631:r:closed", "632:i:opening", "634:i:closed"}));
}

TEST_F(AdsTest, ShowFailures) {
  struct Case {
    const char* name;
    double failure_rate;
    bool load;
    bool another_on_screen;
    const char* expected;
    bool loaded_after;
  };
  const Case cases[] = {
      {"nothing loaded", 0.0, false, false, "show_failed:not_ready", false},
      {"lost to the failure rate, ad used up", 1.0, true, false, "show_failed:internal_error", false},
      {"another ad on screen, ad kept", 0.0, true, true, "show_failed:already_showing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World one;
    Ads& network = one.service<Ads>();
    AdNetworkSettings settings;
    settings.show_failure_rate = c.failure_rate;
    network.configure(settings);
    Trace seen;
    seen.world = &one;
    auto ad = network.make_interstitial(kInterstitial);
    auto other = network.make_rewarded(kRewarded);
    if (c.load) ad->load(AdRequest{});
    if (c.another_on_screen) other->load(AdRequest{});
    for (int i = 0; i < 30; ++i) one.step(kFrame);
    // Shown before the ad under test, so that it holds the screen. It is not watched, which keeps
    // its own opening event at frame 31 out of the list.
    if (c.another_on_screen) other->show();
    seen.watch(*ad, "ad");
    ad->show();
    one.step(kFrame);
    EXPECT_EQ(seen.lines, std::vector<std::string>{"31:ad:" + std::string(c.expected)});
    // Tells the two kinds of failure apart: a refused show leaves the loaded ad for another try, a
    // lost one uses it up.
    EXPECT_EQ(ad->is_loaded(), c.loaded_after);
    EXPECT_EQ(network.showing().has_value(), c.another_on_screen) << "a failed show puts nothing up";
  }
}

TEST_F(AdsTest, HandlersMayCallBackInAndWhatTheyStartWaitsForTheNextDelivery) {
  AdNetworkSettings settings;
  settings.fill_rate = 0.0;
  // Even with no latency the answer waits for the next delivery. If a reload made in the handler
  // were answered in the same delivery, the first frame would never end.
  settings.load_latency = 0.0;
  configure(settings);
  auto ad = ads.make_interstitial(kInterstitial);
  trace.watch(*ad, "i");
  // Reloading at once from the failure handler, as a careless game might: one try per frame, no spin.
  ad->on_ad_failed_to_load.subscribe([&](const AdError&) {
    if (!ad->is_loaded()) ad->load(AdRequest{});
  });
  ad->load(AdRequest{});
  frames(3);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"1:i:load_failed:no_fill", "2:i:load_failed:no_fill",
                                                   "3:i:load_failed:no_fill"}));
}

TEST_F(AdsTest, InitialisationCompletesOnTheNetworkThreadAndTheExecutorRunsOnTheMainThread) {
  world.create("Hooks").add<Hooks>().trace = &trace;
  std::vector<InitializationStatus> statuses;
  ads.initialize([&](const InitializationStatus& status) {
    trace.note("init");
    statuses.push_back(status);
    // Queued from the network thread during frame 12's delivery and run later in that frame, after
    // the hooks. The action it queues in turn, from the main thread, waits for frame 13.
    ads.run_on_main_thread([&] {
      trace.note("main");
      ads.run_on_main_thread([&] { trace.note("main again"); });
    });
  });
  // 11 frames are about 0.183 s, just short of the 0.2 s that initialisation takes.
  frames(11);
  EXPECT_FALSE(ads.is_initialized());
  // Frame 12 reaches 0.2 s; frame 13 is there for the nested action.
  frames(2);  // 0.2 s after the call
  EXPECT_TRUE(ads.is_initialized());
  const std::vector<std::string> expected = {"12:init", "12:hook:frame", "12:main", "13:hook:frame",
                                             "13:main again"};
  EXPECT_EQ(std::vector<std::string>(trace.lines.end() - 5, trace.lines.end()), expected);
  // Index of "12:init"; two further on is "12:main", with the hook of frame 12 between them.
  const std::size_t init = trace.lines.size() - 5;
  EXPECT_EQ(trace.threads[init], ads.network_thread());
  EXPECT_EQ(trace.threads[init + 2], std::this_thread::get_id());
  ASSERT_EQ(statuses.size(), 1u);
  const AdapterStatus& adapter = statuses[0].adapter_status_map.at(std::string(Ads::kAdapterName));
  EXPECT_EQ(adapter.state, AdapterState::Ready);
  EXPECT_EQ(adapter.latency_ms, 200);

  // Once up, a further initialisation answers at the next delivery.
  ads.initialize([&](const InitializationStatus&) { trace.note("init again"); });
  frames(1);
  // The last line is frame 14's hook, so the answer is the one before it.
  EXPECT_EQ(trace.lines[trace.lines.size() - 2], "14:init again");
}

TEST_F(AdsTest, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
  // Thirty loads and shows at a half chance each way, one after the other.
  const auto run = [](std::uint64_t seed) {
    World one;
    Ads& network = one.service<Ads>();
    AdNetworkSettings settings;
    settings.seed = seed;
    settings.fill_rate = 0.5;
    settings.show_failure_rate = 0.5;
    // 0.1 s is about 6 frames, and the ad plays about 6 more. The 20 frames of each round thus
    // leave room to load, show and close before the next load.
    settings.load_latency = 0.1;
    settings.interstitial_length = 0.1;
    network.configure(settings);
    Trace seen;
    seen.world = &one;
    auto ad = network.make_interstitial(kInterstitial);
    seen.watch(*ad, "i");
    // Shows from inside the loaded handler, on the network thread. The Trace subscribed first, so
    // its "loaded" line precedes whatever the show leads to.
    ad->on_ad_loaded.subscribe([&] { ad->show(); });
    for (int i = 0; i < 30; ++i) {
      ad->load(AdRequest{});
      for (int f = 0; f < 20; ++f) one.step(kFrame);
    }
    return seen.lines;
  };
  const std::vector<std::string> first = run(7);
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
  const auto count = [&](const std::string& what) {
    return std::count_if(first.begin(), first.end(),
                         [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // Loose lower bounds: about 15 of the 30 loads should fill, and about half of those should open.
  // They make sure the runs compared above contain each outcome.
  EXPECT_GT(count("load_failed"), 3);
  EXPECT_GT(count("loaded"), 3);
  EXPECT_GT(count("show_failed"), 1);
  EXPECT_GT(count("opening"), 1);
}

TEST_F(AdsTest, BadSettingsAreRefusedByNameAndTheEarlierOnesStay) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(AdNetworkSettings&);
  };
  // NaN compares false with everything, so a range test that looks for values too low or too high
  // would let it through. That is why it is tried beside ordinary bad numbers.
  const Case cases[] = {
      {"fill_rate", [](AdNetworkSettings& s) { s.fill_rate = 1.5; }},
      {"fill_rate", [](AdNetworkSettings& s) { s.fill_rate = std::nan(""); }},
      {"show_failure_rate", [](AdNetworkSettings& s) { s.show_failure_rate = -0.1; }},
      {"load_latency", [](AdNetworkSettings& s) { s.load_latency = -1.0; }},
      {"rewarded_length",
       [](AdNetworkSettings& s) { s.rewarded_length = std::numeric_limits<double>::infinity(); }},
      {"init_latency", [](AdNetworkSettings& s) { s.init_latency = std::nan(""); }},
  };
  AdNetworkSettings good;
  // A marker for the accepted settings, looked at again after each refusal.
  good.fill_rate = 0.25;
  ads.configure(good);
  for (const Case& c : cases) {
    AdNetworkSettings bad;
    c.spoil(bad);
    try {
      ads.configure(bad);
      ADD_FAILURE() << c.name << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
    EXPECT_EQ(ads.settings().fill_rate, 0.25);
  }
}

TEST_F(AdsTest, AHandlerThatThrowsStopsThatDeliveryOnTheMainThreadAndTheRestComeNextFrame) {
  auto first = ads.make_interstitial(kInterstitial);
  auto second = ads.make_rewarded(kRewarded);
  first->on_ad_loaded.subscribe([] { throw std::runtime_error("handler broke"); });
  trace.watch(*second, "r");
  // Loaded first, so its event leads the delivery of frame 30 and the throw happens with the
  // second ad's event still waiting.
  first->load(AdRequest{});
  second->load(AdRequest{});
  frames(29);
  // The handler runs on the network thread, but its exception must come out of step() on the main
  // thread.
  EXPECT_THROW(world.step(kFrame), std::runtime_error);
  EXPECT_TRUE(trace.lines.empty());
  frames(1);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"31:r:loaded"});
}

TEST_F(AdsTest, AnAdObjectLetGoTakesItsEventsAlongAndOneThatOutlivesTheWorldDoesNothing) {
  std::shared_ptr<InterstitialAd> kept;
  {
    World one;
    Ads& network = one.service<Ads>();
    Trace seen;
    seen.world = &one;
    auto dropped = network.make_interstitial(kInterstitial);
    bool called = false;
    dropped->on_ad_loaded.subscribe([&] { called = true; });
    dropped->load(AdRequest{});
    // Lets go of the ad with its load still pending; the event due at frame 30 must not reach the
    // handler.
    dropped.reset();
    kept = network.make_interstitial(kInterstitial);
    kept->load(AdRequest{});
    for (int i = 0; i < 40; ++i) one.step(kFrame);
    EXPECT_FALSE(called);
    EXPECT_TRUE(kept->is_loaded());
  }
  // The World ended with the block above, so these two calls have no network to go to.
  kept->show();
  kept->load(AdRequest{});
  // A show that took effect would have used the ad up, so still being loaded proves that it did
  // nothing.
  EXPECT_TRUE(kept->is_loaded()) << "nothing changes once the network is gone";
}

}  // namespace
}  // namespace fh::test
