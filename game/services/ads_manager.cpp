/*
 * Shows an interstitial or rewarded ad and then moves the game to the next level. A show call sets
 * `showUnderWay`; the ad's closing, reward or failure to show, or the lack of a loaded ad, raises
 * `callbackCalled`, and on_frame answers that flag by calling NextLevel and clearing the state.
 * Requests wait for `isInitilized`, which is set on the main thread once the ads service reports
 * that it is ready. Ad events arrive on the network's thread, through subscriptions that are
 * undone when the manager goes.
 */
#include "game/services/ads_manager.h"

#include "game/flow/level_manager.h"
#include "game/services/analytics_events.h"
#include "platform/analytics.h"

namespace fh::game {
namespace {

constexpr const char* kSimulator = "SIMULATOR";
// The studio's test phone: it gets test ads from the network whatever the build.
constexpr const char* kTestDevice = "4d3e6e7c692cfe9b5b364e7dac39abd0";
constexpr const char* kAdSdk = "admob";

}  // namespace

const Register<AdsManager> ads_manager_type("AdsManager", [](auto& f) {
  f.field("appId", &AdsManager::appId);
  f.field("instertitialAdID", &AdsManager::instertitialAdID);
  f.field("rewardVideoAdID", &AdsManager::rewardVideoAdID);
  f.field("isTestBuild", &AdsManager::isTestBuild);
});

AdsManager::~AdsManager() {
  // The world frees its objects without their destroyed hooks when it ends.
  unsubscribe();
}

GameAnalytics& AdsManager::analytics() const {
  // The world of this object, not World::current(): handlers run on the network's thread.
  return world().service<GameAnalytics>();
}

void AdsManager::on_created() {
  // The object can still receive its frame hooks after this, which is why on_first_frame and
  // on_frame test destroying().
  if (!claim_instance()) world().destroy(object());
  object().keep_on_load();
}

void AdsManager::on_first_frame() {
  // A manager that gave way to the registered one leaves the network to it.
  if (object().destroying()) return;
  Init();
  Ads& ads = world().service<Ads>();
  // A test build swaps only the units that are loaded; the analytics handlers go on reporting the
  // configured ids.
  interstitial =
      ads.make_interstitial(isTestBuild ? std::string(Ads::kTestInterstitialUnit) : instertitialAdID);
  rewardBasedVideo = ads.make_rewarded(isTestBuild ? std::string(Ads::kTestRewardedUnit) : rewardVideoAdID);
  log::info("APP ID Key: " + appId);
  log::info("interstitial Key: " + instertitialAdID);
  log::info("Rewarded Key: " + rewardVideoAdID);

  // The two ads advance the game on different events: the interstitial when it closes, the
  // rewarded one when the reward is earned.
  subscribe(interstitial, interstitial->on_ad_closed, &AdsManager::InterstitialClosed);
  subscribe(interstitial, interstitial->on_ad_loaded, &AdsManager::InterstitialLoaded);
  subscribe(interstitial, interstitial->on_ad_opening, &AdsManager::InterstitialLAdOpened);
  subscribe(interstitial, interstitial->on_ad_failed_to_show, &AdsManager::InterstitialFailed);
  subscribe(interstitial, interstitial->on_ad_failed_to_load, &AdsManager::InterstitialLoadFailed);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_ad_closed, &AdsManager::HandleOnAdClosed);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_ad_failed_to_show, &AdsManager::RewardedFailedShow);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_ad_loaded, &AdsManager::RewardedAdLoaded);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_ad_opening, &AdsManager::RewardedOpening);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_ad_failed_to_load, &AdsManager::RewardedLoadFailed);
  subscribe(rewardBasedVideo, rewardBasedVideo->on_user_earned_reward, &AdsManager::HandleOnAdRewarded);
}

// Ties a member handler to an ad event and records how to undo it. Both share Args, so a handler
// whose parameters differ from the event's does not compile.
template <class... Args>
void AdsManager::subscribe(const std::shared_ptr<Ad>& ad, AdEvent<Args...>& event,
                           void (AdsManager::*handler)(Args...)) {
  // Handlers run on the network's thread while the main thread waits: the handle resolves there too.
  const std::uint64_t id = event.subscribe([self = Ref<AdsManager>(this), handler](Args... args) {
    if (AdsManager* manager = self.get()) (manager->*handler)(args...);
  });
  // The event is a member of the ad, so its reference is good only while the ad lives. The weak
  // pointer checks that without keeping the ad alive, and the lock holds it until the removal is
  // done.
  unsubscribers_.push_back([owner = std::weak_ptr<Ad>(ad), &event, id] {
    if (const auto held = owner.lock()) event.unsubscribe(id);
  });
}

void AdsManager::unsubscribe() {
  for (const auto& undo : unsubscribers_) undo();
  // Emptied so that a second call, from the destructor after on_destroyed, finds nothing to undo.
  unsubscribers_.clear();
}

void AdsManager::on_destroyed() {
  unsubscribe();
}

void AdsManager::Init() {
  log::info("Initializing Ads Manager");
  Ads& ads = world().service<Ads>();
  ads.set_ios_app_pause_on_background(true);
  RequestConfiguration configuration;
  configuration.test_device_ids = {kSimulator, kTestDevice};
  configuration.tag = TagForChildDirectedTreatment::Unspecified;
  // The test devices have to be in place before initialization leads to the first ad request.
  ads.set_request_configuration(std::move(configuration));
  analytics().design_event(events::AdMobInit);
  ads.initialize([self = Ref<AdsManager>(this)](const InitializationStatus& status) {
    if (AdsManager* manager = self.get()) manager->HandleInitCompleteAction(status);
  });
}

void AdsManager::HandleInitCompleteAction(const InitializationStatus& initstatus) {
  log::info("Ads SDK initialization complete");
  [[maybe_unused]] const auto& adapters = initstatus.adapter_status_map;
  // The flag and the first load are moved to the main thread. The handle is resolved again there,
  // since the manager may go between the two calls.
  world().service<Ads>().run_on_main_thread([self = Ref<AdsManager>(this)] {
    AdsManager* manager = self.get();
    if (!manager) return;
    manager->analytics().design_event(events::AdMobInitialized);
    // Has to precede the request, which returns at once while this is false. Only the interstitial
    // is loaded ahead here.
    manager->isInitilized = true;
    manager->RequestInterstitial();
  });
}

void AdsManager::RequestInterstitial() {
  // An ad already loaded is kept for the next show.
  if (!isInitilized || interstitial->is_loaded()) return;
  analytics().design_event(events::InterstitialRequest);
  const AdRequest request;
  interstitial->load(request);
}

void AdsManager::RequestRewardBasedVideoAds() {
  if (!isInitilized) return;
  analytics().design_event(events::RewardedRequest);
  const AdRequest request;
  rewardBasedVideo->load(request);
}

void AdsManager::showInstertitial() {
  // Covers the time up to the level change as well as the ad itself, so a second press cannot
  // advance twice.
  if (showUnderWay) return;
  analytics().design_event(events::InterstitialShow);
  // The attempt is counted in analytics even before initialization, but `showUnderWay` stays
  // clear, so a later press still works.
  if (!isInitilized) return;
  showUnderWay = true;
  if (interstitial->is_loaded()) {
    interstitial->show();
    return;
  }
  isAdFailed = true;
  RequestInterstitial();
  // With no ad ready the game advances anyway, one frame later: a press in frame 120 sets 121, so
  // on_frame passes over 120 and acts in 121. It is set before the flag is raised.
  advanceFromFrame = world().clock().frame_count() + 1;
  RewardedCallback();
}

void AdsManager::showRewardVideoAds() {
  if (showUnderWay) return;
  analytics().design_event(events::RewardedShow);
  if (!isInitilized) return;
  showUnderWay = true;
  if (rewardBasedVideo->is_loaded()) {
    rewardBasedVideo->show();
    return;
  }
  // A missing rewarded ad advances the level just as an earned reward does; the request below is
  // for the next press.
  isAdFailed = true;
  advanceFromFrame = world().clock().frame_count() + 1;
  RewardedCallback();
  RequestRewardBasedVideoAds();
}

// Only raises a flag, because ad handlers call it on the network's thread; the level change itself
// is left to on_frame.
void AdsManager::RewardedCallback() {
  callbackCalled = true;
}

void AdsManager::on_frame() {
  // Presses land before the frame hooks, so a press's own frame is not yet the next one.
  if (object().destroying() || !callbackCalled || world().clock().frame_count() < advanceFromFrame) return;
  log::info("Rewarde User via update");
  if (LevelManager* levels = LevelManager::Instance())
    levels->NextLevel();
  else
    log::warning("AdsManager: no LevelManager in the scene; the next level cannot start");
  // Cleared after NextLevel, so a show asked for during that call is ignored. This also happens
  // without a LevelManager, leaving later shows possible.
  callbackCalled = false;
  isAdFailed = false;
  showUnderWay = false;
}

// --- Ad-event handlers --------------------------------------------------------------------------------

void AdsManager::InterstitialClosed() {
  RewardedCallback();
  analytics().design_event(events::InterstitialDisplayed);
  RequestInterstitial();
}

void AdsManager::InterstitialLoaded() {
  analytics().ad_event(GAAdAction::Loaded, GAAdType::Interstitial, kAdSdk, instertitialAdID);
  analytics().design_event(events::InterstitialLoaded);
}

void AdsManager::InterstitialLAdOpened() {
  analytics().ad_event(GAAdAction::Show, GAAdType::Interstitial, kAdSdk, instertitialAdID);
  analytics().design_event(events::InterstitialOpen);
}

// A failed show counts as a finished one: the next level starts, so the player is not held up by
// the ad.
void AdsManager::InterstitialFailed(const AdError& /*error*/) {
  analytics().ad_event(GAAdAction::FailedShow, GAAdType::Interstitial, kAdSdk, instertitialAdID);
  analytics().design_event(events::InterstitialFailed);
  isAdFailed = true;
  RequestInterstitial();
  RewardedCallback();
}

// Nothing is retried here; the next show call finds no loaded ad and requests one.
void AdsManager::InterstitialLoadFailed(const AdError& /*error*/) {
  analytics().design_event(events::InterstitialNoInventory);
}

void AdsManager::HandleOnAdClosed() {
  // Closed before its reward: no advance comes, and the player may ask again.
  if (!callbackCalled) showUnderWay = false;
  // Loads the ad for the next show, whether or not this one was watched to its reward.
  RequestRewardBasedVideoAds();
}

void AdsManager::RewardedFailedShow(const AdError& /*error*/) {
  isAdFailed = true;
  RewardedCallback();
  analytics().ad_event(GAAdAction::FailedShow, GAAdType::RewardedVideo, kAdSdk, rewardVideoAdID);
  analytics().design_event(events::RewardedFailed);
}

void AdsManager::RewardedAdLoaded() {
  analytics().ad_event(GAAdAction::Loaded, GAAdType::RewardedVideo, kAdSdk, rewardVideoAdID);
  analytics().design_event(events::RewardedLoaded);
}

void AdsManager::RewardedOpening() {
  analytics().ad_event(GAAdAction::Show, GAAdType::RewardedVideo, kAdSdk, rewardVideoAdID);
  analytics().design_event(events::RewardedOpen);
}

void AdsManager::RewardedLoadFailed(const AdError& /*error*/) {
  analytics().design_event(events::RewardedNoInventory);
}

void AdsManager::HandleOnAdRewarded(const Reward& /*reward*/) {
  analytics().ad_event(GAAdAction::RewardReceived, GAAdType::RewardedVideo, kAdSdk, rewardVideoAdID);
  analytics().design_event(events::RewardedDisplayed);
  // If the close event follows before on_frame has run, HandleOnAdClosed sees the flag and leaves
  // `showUnderWay` set until the level has advanced.
  RewardedCallback();
}

}  // namespace fh::game
