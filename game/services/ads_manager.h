#pragma once
// The one behaviour that talks to the ad network: initialises it at launch, keeps one interstitial and
// one rewarded ad object, loads and shows their ads, reports each step to game analytics, and starts the
// next level whenever a show request ends. It lives on an object of the game scene that survives scene
// loads.
//
// Threads: the ad network delivers every ad event and its initialisation callback on its own thread,
// while the main thread waits for it at the start of the frame (platform/ads.h). The handlers only send
// analytics, request ads and set the pending-advance flag, so the journal, the log and the manager's own
// flags are never touched by two threads at once; the level itself is only ever advanced from on_frame,
// on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh {
class GameAnalytics;
}

namespace fh::game {

class AdsManager : public Behaviour, public SingleInstance<AdsManager> {
 public:
  /// The app's identifier at the ad network; only logged. The scene sets it.
  std::string appId;
  /// The ad units; the scene sets them. They are also the placement of every ad event sent.
  std::string instertitialAdID;
  std::string rewardVideoAdID;
  /// Made on the manager's first frame.
  std::shared_ptr<InterstitialAd> interstitial;
  /// Nothing makes or shows a banner.
  std::shared_ptr<BannerView> bannerView;
  std::shared_ptr<RewardedAd> rewardBasedVideo;

 private:
  /// A level advance is pending. Set on the ad network's thread, read and cleared on the main thread.
  std::atomic<bool> callbackCalled{false};
  /// The network's completion action has run on the main thread.
  bool isInitilized = false;
  /// The last show request showed no ad.
  bool isAdFailed = false;
  /// A show request is under way, from the press to the advance it ends in (or to a rewarded ad closed
  /// unearned, which ends in none). Another press meanwhile does nothing: one win, one advance. Set on
  /// the main thread, cleared on either.
  std::atomic<bool> showUnderWay{false};
  /// A press answered with no ad advances on the frame after the press, not in the press's own frame.
  std::uint64_t advanceFromFrame = 0;

 public:
  /// Use the network's test units instead of the configured ones (the placements stay the configured
  /// ones).
  bool isTestBuild = false;

  ~AdsManager() override;

  void Init();
  /// Bound to on-screen controls.
  void showInstertitial();
  void showRewardVideoAds();
  void RequestInterstitial();
  void RequestRewardBasedVideoAds();
  /// Marks a level advance as pending; the next frame of the manager carries it out.
  void RewardedCallback();
  void HandleInitCompleteAction(const InitializationStatus& initstatus);

  // Ad-event handlers, called by the ad network on its thread.
  void InterstitialClosed();
  void InterstitialLoaded();
  void InterstitialLAdOpened();
  void InterstitialFailed(const AdError& error);
  void InterstitialLoadFailed(const AdError& error);
  void HandleOnAdClosed();
  void RewardedFailedShow(const AdError& error);
  void RewardedAdLoaded();
  void RewardedOpening();
  void RewardedLoadFailed(const AdError& error);
  void HandleOnAdRewarded(const Reward& reward);

 protected:
  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;
  void on_destroyed() override;

 private:
  GameAnalytics& analytics() const;
  template <class... Args>
  void subscribe(const std::shared_ptr<Ad>& ad, AdEvent<Args...>& event,
                 void (AdsManager::*handler)(Args...));
  /// Takes every handler off the ad objects, so no event reaches a manager that is gone.
  void unsubscribe();

  std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace fh::game
