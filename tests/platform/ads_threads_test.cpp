// The ad network's thread against the main thread's frames, the way the game uses it: handlers that ask
// is_loaded, load again and write the analytics journal while the main thread writes it too. Built a
// second time under ThreadSanitizer (tests/tsan), which fails the run on any data race.

#include "platform/ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "platform/world.h"
#include "tests/json.h"

namespace fh::test {
namespace {

constexpr double kFrame = 1.0 / 60;

// Journals one design event per frame from the main thread.
class Chatter : public Component {
 protected:
  void on_frame() override { world().service<GameAnalytics>().design_event("frame"); }
};

TEST(AdsThreads, HandlersShareTheJournalAndTheAdsWithTheMainThreadsFrames) {
  World world;
  Ads& ads = world.service<Ads>();
  AdNetworkSettings settings;
  settings.seed = 3;
  settings.fill_rate = 0.6;
  settings.show_failure_rate = 0.3;
  settings.load_latency = 0.05;
  settings.interstitial_length = 0.1;
  settings.rewarded_length = 0.2;
  ads.configure(settings);
  world.create("Chatter").add<Chatter>();
  GameAnalytics& analytics = world.service<GameAnalytics>();

  auto interstitial = ads.make_interstitial(std::string(Ads::kTestInterstitialUnit));
  auto rewarded = ads.make_rewarded(std::string(Ads::kTestRewardedUnit));
  std::atomic<bool> advance{false};
  int network_events = 0;  // only touched on the network thread, read after the frames
  std::vector<std::thread::id> threads;
  const auto note = [&](std::string_view name) {
    ++network_events;
    threads.push_back(std::this_thread::get_id());
    analytics.design_event(name);
  };
  const auto request = [&](Ad& ad) {
    if (!ad.is_loaded()) ad.load(AdRequest{});
  };
  for (Ad* ad : {static_cast<Ad*>(interstitial.get()), static_cast<Ad*>(rewarded.get())}) {
    ad->on_ad_loaded.subscribe([&note] { note("loaded"); });
    ad->on_ad_opening.subscribe([&note] { note("opening"); });
    ad->on_ad_failed_to_load.subscribe([&, ad](const AdError&) {
      note("no fill");
      request(*ad);
    });
    ad->on_ad_failed_to_show.subscribe([&, ad](const AdError&) {
      note("failed");
      advance = true;
      request(*ad);
    });
    ad->on_ad_closed.subscribe([&, ad] {
      note("closed");
      advance = true;
      request(*ad);
    });
  }
  rewarded->on_user_earned_reward.subscribe([&](const Reward&) { note("reward"); });
  int main_actions = 0;
  ads.initialize([&](const InitializationStatus&) {
    ads.run_on_main_thread([&] {
      ++main_actions;
      request(*interstitial);
      request(*rewarded);
    });
  });

  // Someone else polling the ads all along: is_loaded is safe from any thread.
  std::atomic<bool> done{false};
  std::atomic<int> polls{0};
  std::thread poller([&] {
    while (!done) {
      (void)interstitial->is_loaded();
      (void)rewarded->is_loaded();
      ++polls;
      std::this_thread::yield();
    }
  });
  // The frames below take a few milliseconds: on a busy machine they could all pass before the poller
  // is first scheduled, and then nothing would have polled alongside them.
  while (polls.load() == 0) std::this_thread::yield();

  int shows = 0;
  int advances = 0;
  for (int frame = 0; frame < 900; ++frame) {
    world.step(kFrame);
    if (advance.exchange(false)) ++advances;
    if (frame % 20 == 0 && !ads.showing()) {
      Ad& ad = frame % 40 == 0 ? static_cast<Ad&>(*interstitial) : static_cast<Ad&>(*rewarded);
      if (ad.is_loaded()) ++shows;
      ad.show();
    }
  }
  done = true;
  poller.join();

  EXPECT_EQ(main_actions, 1);
  EXPECT_GT(shows, 10);
  EXPECT_GT(advances, 10);
  EXPECT_GT(polls.load(), 0);
  ASSERT_GT(network_events, 50);
  for (std::thread::id id : threads) ASSERT_EQ(id, ads.network_thread());
  // Every line made it in whole and in order, whichever thread wrote it.
  const auto& records = world.service<AnalyticsLog>().records();
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].sequence, i + 1);
  const auto from_network = std::count_if(records.begin(), records.end(), [](const AnalyticsRecord& r) {
    return args_of(r).value("name", std::string()) != "frame";
  });
  EXPECT_EQ(from_network, network_events);
}

}  // namespace
}  // namespace fh::test
