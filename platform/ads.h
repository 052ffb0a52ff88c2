#pragma once
// The ad network: interstitial and rewarded ads, served locally. It behaves the way a mobile ads SDK
// does where the game can tell: loads take a while and may find no fill, shows may fail, an ad on screen
// plays for its length, and every ad event arrives on the network's own thread (in the browser, which
// has none, on the main thread at the same point of the frame). Decisions come from a
// seeded generator and timing is game time, so a headless run with the same seed repeats exactly.
//
// When things happen, within World::step:
//  - Every ad event and initialisation-complete callback is delivered on the network thread during this
//    service's before_frame (after the scene build, before first-frame hooks, fixed steps and frame
//    hooks), in the first frame whose game time has reached the event's due time, never in the same
//    delivery it was made in. The main thread waits until the delivery is over, so a handler may use
//    the world's main-thread services (the analytics journal, the log, components reached through
//    pointers it holds): everything it does happens before the main thread goes on. It must not use
//    World::current() or resolve a Ref: both are per thread. Handlers run with no lock of the network
//    held and may call back into it (is_loaded, load, show, run_on_main_thread...). An exception thrown by
//    a handler ends that delivery and is rethrown on the main thread from World::step; the events after
//    it stay queued for the next frame.
//  - Events due at the same time arrive in the order they were made.
//  - Actions handed to run_on_main_thread run on the main thread in this service's frame_update of the
//    next frame update (after routines, before late-frame hooks); one handed over by an action runs in
//    the frame after.
// is_loaded, run_on_main_thread and subscribing to an event are safe from any thread; every other call
// belongs on the main thread or inside a handler.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system.h"

namespace fh {

class World;
class AdNetwork;

enum class TagForChildDirectedTreatment { Unspecified, True, False };

/// Who the requests are for. The local network serves every device and audience alike; it only keeps it.
struct RequestConfiguration {
  std::vector<std::string> test_device_ids;
  TagForChildDirectedTreatment tag = TagForChildDirectedTreatment::Unspecified;
};

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latency_ms = 0;
};

/// What initialisation reports: one entry per adapter, by adapter name.
struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapter_status_map;
};

/// Targeting for one load. The network serves every request alike; an empty one is the usual.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

enum class AdErrorCode {
  /// The unit id is empty, or a test unit of the other format.
  InvalidRequest,
  /// No ad for this request: the fill draw failed, or the unit is not one of the network's.
  NoFill,
  /// show() of an ad that holds no loaded ad.
  NotReady,
  /// show() while another ad is on screen.
  AlreadyShowing,
  /// The show failed inside the network (the show failure rate).
  InternalError,
};

struct AdError {
  AdErrorCode code = AdErrorCode::InternalError;
  /// Names what failed and why, with the unit.
  std::string message;
};

struct Reward {
  std::string type;
  double amount = 0.0;
};

enum class AdKind { Interstitial, Rewarded };

/// How the network behaves. Set it with Ads::configure before the first load; a change applies to what
/// is decided after it.
struct AdNetworkSettings {
  /// Share of loads that fill, 0..1.
  double fill_rate = 1.0;
  /// Game seconds from load() to its loaded or failed-to-load event.
  double load_latency = 0.5;
  /// Share of shows of a loaded ad that fail, 0..1.
  double show_failure_rate = 0.0;
  /// Game seconds an ad plays; a rewarded ad earns its reward at the end.
  double interstitial_length = 5.0;
  double rewarded_length = 15.0;
  /// Game seconds from initialize() to its completion callback.
  double init_latency = 0.2;
  /// Closes an ad by itself when it has played to the end (headless runs need this). Without it a
  /// finished ad stays on screen until close_shown_ad(), as if waiting for the player's tap.
  bool close_when_finished = true;
  /// Seeds the fill and show-failure draws.
  std::uint64_t seed = 0;
  /// The app's own ad units. Besides these only the test units fill; any other unit finds no fill.
  std::vector<std::string> units;
};

/// The ad on screen, for the windowed runtime to draw over the game.
struct ShownAd {
  AdKind kind = AdKind::Interstitial;
  std::string unit;
  /// Game seconds since it opened, at most `length`.
  double elapsed = 0.0;
  double length = 0.0;
  /// A rewarded ad that has played to the end.
  bool reward_earned = false;
};

/// The handlers of one ad event, called in the order they subscribed. Subscribing and unsubscribing are
/// safe from any thread; a handler removed while a delivery is under way may still get that delivery.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  /// Returns the id that unsubscribes it.
  std::uint64_t subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(next_id_, std::move(handler));
    return next_id_++;
  }
  void unsubscribe(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
  }

 private:
  friend class AdNetwork;
  // A copy is called, outside the lock: handlers may subscribe, unsubscribe or call into the network.
  void emit(Args... args) const {
    std::vector<std::pair<std::uint64_t, Handler>> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (const auto& entry : copy)
      if (entry.second) entry.second(args...);
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, Handler>> handlers_;
  std::uint64_t next_id_ = 1;
};

/// One ad object for one ad unit: it loads an ad, holds it, and shows it once. Made by Ads; it may
/// outlive the world, after which its calls do nothing.
class Ad : public std::enable_shared_from_this<Ad> {
 public:
  virtual ~Ad();
  Ad(const Ad&) = delete;
  Ad& operator=(const Ad&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& unit() const { return unit_; }

  /// Asks for an ad; loaded or failed to load follows after the load latency. A load while one is
  /// under way is ignored (the first one answers); a load while an ad is held replaces it when it fills,
  /// and the held ad stays loaded meanwhile.
  void load(const AdRequest& request);
  /// Holds an ad that can be shown. Safe from any thread.
  bool is_loaded() const;
  /// Puts the held ad on screen: opening follows at the next delivery, then after the ad's length the
  /// reward (rewarded) and closed. The ad is used up: is_loaded() is false from here on until another
  /// load fills. Without a loaded ad, or while another ad is on screen, failed to show follows instead
  /// (the held ad is kept in the second case); a show lost to the show failure rate uses the ad up too.
  void show();

  AdEvent<> on_ad_loaded;
  AdEvent<const AdError&> on_ad_failed_to_load;
  AdEvent<> on_ad_opening;
  AdEvent<const AdError&> on_ad_failed_to_show;
  AdEvent<> on_ad_closed;

 protected:
  Ad(std::shared_ptr<AdNetwork> network, AdKind kind, std::string unit);

 private:
  friend class AdNetwork;
  std::shared_ptr<AdNetwork> network_;
  AdKind kind_;
  std::string unit_;
  // Guarded by the network's lock.
  bool loaded_ = false;
  bool loading_ = false;
};

class InterstitialAd final : public Ad {
 public:
  InterstitialAd(std::shared_ptr<AdNetwork> network, std::string unit);
};

class RewardedAd final : public Ad {
 public:
  RewardedAd(std::shared_ptr<AdNetwork> network, std::string unit);
  /// When the ad has played to its end, just before closed; never for an ad closed early.
  AdEvent<const Reward&> on_user_earned_reward;
};

/// Banners: the local network serves none; the type is there for a slot the game keeps empty.
class BannerView;

/// The ad network of a world (world.service<Ads>()): settings, initialisation, the ad objects, the ad on
/// screen, and the main-thread executor. Starts its thread when made; ~Ads stops it and drops whatever
/// is still due.
class Ads : public System {
 public:
  /// The network's published test units: they always exist, fill as any unit does (the fill rate
  /// applies) and serve their own format only.
  static constexpr std::string_view kTestInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
  static constexpr std::string_view kTestRewardedUnit = "ca-app-pub-3940256099942544/5224354917";
  /// The adapter name in InitializationStatus.
  static constexpr std::string_view kAdapterName = "LocalAdNetwork";

  /// Registers itself with world.add_system; ~Ads removes itself.
  explicit Ads(World& world);
  ~Ads() override;

  /// Throws std::invalid_argument naming the setting and its value when a rate is outside 0..1 or a
  /// time is negative or infinite (NaN counts as both); the earlier settings then stay. Reseeds the
  /// draws.
  void configure(const AdNetworkSettings& settings);
  AdNetworkSettings settings() const;

  /// Only kept: there is no iOS here to pause.
  void set_ios_app_pause_on_background(bool pause);
  bool ios_app_pause_on_background() const;
  void set_request_configuration(RequestConfiguration configuration);
  RequestConfiguration request_configuration() const;

  /// `on_complete` is called on the network thread init_latency seconds from now (at the next
  /// delivery when the network is already up). Every call gets its own callback. Loads need not wait
  /// for it.
  void initialize(std::function<void(const InitializationStatus&)> on_complete);
  /// A completion has been delivered.
  bool is_initialized() const;

  /// Runs `action` on the main thread in the next frame update (see the top of this file). Safe from
  /// any thread.
  void run_on_main_thread(std::function<void()> action);

  /// An ad object for `unit`. A unit that cannot fill under the settings of the moment (empty, unknown
  /// to the network, or a test unit of the other format) is warned about here; its loads fail.
  std::shared_ptr<InterstitialAd> make_interstitial(std::string unit);
  std::shared_ptr<RewardedAd> make_rewarded(std::string unit);

  /// The ad on screen, if any.
  std::optional<ShownAd> showing() const;
  /// The player's close control: takes the ad off screen now; closed follows at the next delivery. A
  /// rewarded ad closed before its end earns nothing. Returns false when no ad was on screen.
  bool close_shown_ad();

  /// The thread every ad event arrives on.
  std::thread::id network_thread() const;

 protected:
  void before_frame() override;
  void frame_update() override;

 private:
  World& world_;
  std::shared_ptr<AdNetwork> network_;
  bool ios_pause_ = false;
  RequestConfiguration request_configuration_;
};

}  // namespace fh
