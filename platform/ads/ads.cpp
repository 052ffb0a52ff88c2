#include "platform/ads.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

namespace fh {
namespace {

const char* kind_name(AdKind kind) {
  return kind == AdKind::Interstitial ? "interstitial" : "rewarded";
}

void check_rate(const char* name, double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is rejected
  // too.
  if (!(value >= 0.0 && value <= 1.0))
    throw std::invalid_argument(
        fmt::format("ad network settings: {} must be within 0..1, not {}", name, value));
}

void check_seconds(const char* name, double value) {
  if (!(value >= 0.0 && std::isfinite(value)))
    throw std::invalid_argument(
        fmt::format("ad network settings: {} must be a finite number of seconds >= 0, not {}", name, value));
}

// Whether the events come on a thread of the network's own, as a mobile SDK's do. The build says
// otherwise for a browser page without cross-origin isolation, which has no threads: there the same
// deliveries run on the main thread at the same point of the frame, the frame waiting for them just as
// it waits for the thread.
#ifndef FIELDHOP_ADS_OWN_THREAD
#define FIELDHOP_ADS_OWN_THREAD 1
#endif
constexpr bool kOwnThread = FIELDHOP_ADS_OWN_THREAD;

}  // namespace

// The state every ad object and the service share, and the thread that delivers the events. One lock
// guards all of it; it is never held while a handler or a main-thread action runs.
class AdNetwork {
 public:
  explicit AdNetwork(const Clock& clock) : clock_(&clock) {
    if (kOwnThread) thread_ = std::thread([this] { run(); });
  }
  ~AdNetwork() { stop(); }

  // --- Main thread, or a handler on the network thread -----------------------------------------------

  void configure(const AdNetworkSettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    // Restarts the draws even when the seed is unchanged. Events already queued keep their due
    // times and outcomes.
    random_.reseed(settings.seed);
  }
  AdNetworkSettings settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  // The mutex is not recursive, so `f` must not call a method that takes the lock itself. The
  // result is returned by value and stays valid after the unlock.
  template <class F>
  auto with_lock(F f) const {
    std::lock_guard lock(mutex_);
    return f();
  }

  void initialize(std::function<void(const InitializationStatus&)> on_complete) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // A zero delay is due at once but still waits for the next delivery, so the callback does not
    // run inside this call.
    Due due = make(initialized_ ? 0.0 : settings_.init_latency, What::InitComplete);
    due.on_init = std::move(on_complete);
    queue_.push_back(std::move(due));
  }
  bool initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
  }

  void run_on_main_thread(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    if (!stopped_) main_actions_.push_back(std::move(action));
  }

  /// Why `unit` cannot serve an ad of `kind`, or nothing when it can.
  std::optional<AdError> unit_problem(AdKind kind, const std::string& unit) const {
    if (unit.empty()) return AdError{AdErrorCode::InvalidRequest, "ad unit id is empty"};
    const bool interstitial_test = unit == Ads::kTestInterstitialUnit;
    const bool rewarded_test = unit == Ads::kTestRewardedUnit;
    if ((interstitial_test && kind != AdKind::Interstitial) || (rewarded_test && kind != AdKind::Rewarded))
      return AdError{AdErrorCode::InvalidRequest,
                     fmt::format("ad unit \"{}\" is the {} test unit; a {} ad cannot load it", unit,
                                 kind_name(interstitial_test ? AdKind::Interstitial : AdKind::Rewarded),
                                 kind_name(kind))};
    if (!interstitial_test && !rewarded_test &&
        std::find(settings_.units.begin(), settings_.units.end(), unit) == settings_.units.end())
      return AdError{AdErrorCode::NoFill,
                     fmt::format("ad unit \"{}\" is not one of the network's units: no fill", unit)};
    return std::nullopt;
  }

  void load(Ad& ad) {
    std::lock_guard lock(mutex_);
    // `loading_` stays set until the answer is applied on the network thread. `loaded_` is left
    // alone here, so an ad already held can still be shown meanwhile.
    if (stopped_ || ad.loading_) return;
    ad.loading_ = true;
    std::optional<AdError> problem = unit_problem(ad.kind(), ad.unit());
    // The draw comes only for a unit that can fill, so a broken unit does not shift later decisions.
    if (!problem && !(random_.value() < settings_.fill_rate))
      problem = AdError{AdErrorCode::NoFill, fmt::format("no fill for ad unit \"{}\"", ad.unit())};
    // The outcome is fixed here and only reported later; a configure call during the latency
    // changes neither the result nor the due time.
    Due due = make(settings_.load_latency, problem ? What::LoadFailed : What::Loaded);
    // A weak pointer, so a pending event does not keep an abandoned ad alive. It needs the ad to
    // be owned by a shared_ptr, which make_ad sees to.
    due.ad = ad.weak_from_this();
    if (problem) due.error = std::move(*problem);
    queue_.push_back(std::move(due));
  }

  void show(Ad& ad) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    std::optional<AdError> problem;
    if (screen_) {
      problem = AdError{
          AdErrorCode::AlreadyShowing,
          fmt::format("another ad is on screen; {} ad \"{}\" not shown", kind_name(ad.kind()), ad.unit())};
    } else if (!ad.loaded_) {
      problem = AdError{AdErrorCode::NotReady,
                        fmt::format("{} ad \"{}\" holds no loaded ad", kind_name(ad.kind()), ad.unit())};
    } else {
      ad.loaded_ = false;
      // Drawn only when a loaded ad meets a free screen, so refused shows do not shift later
      // decisions.
      if (random_.value() < settings_.show_failure_rate)
        problem = AdError{AdErrorCode::InternalError,
                          fmt::format("{} ad \"{}\" failed to show", kind_name(ad.kind()), ad.unit())};
    }
    if (problem) {
      Due failed = make(0.0, What::ShowFailed);
      failed.ad = ad.weak_from_this();
      failed.error = std::move(*problem);
      queue_.push_back(std::move(failed));
      return;
    }
    Screen screen;
    screen.ad = ad.weak_from_this();
    screen.kind = ad.kind();
    screen.unit = ad.unit();
    screen.start = clock_->time();
    screen.length =
        ad.kind() == AdKind::Interstitial ? settings_.interstitial_length : settings_.rewarded_length;
    // Counting starts at 1, which leaves 0 to mean an event that belongs to no show.
    screen.id = ++shows_;
    // With a rewarded length of 15, a show at second 100 queues the opening for 100, and the
    // reward and the end for 115. The opening carries no show id, so closing early does not remove
    // it.
    Due opening = make(0.0, What::Opening);
    opening.ad = screen.ad;
    queue_.push_back(std::move(opening));
    // The reward is made first, so at the same due time it arrives before the end.
    for (What what : {What::Reward, What::End}) {
      if (what == What::Reward && ad.kind() != AdKind::Rewarded) continue;
      Due due = make(screen.length, what);
      due.ad = screen.ad;
      due.show = screen.id;
      queue_.push_back(std::move(due));
    }
    // The screen is taken at once, before the opening is delivered, so a second show in the same
    // frame is refused.
    screen_ = std::move(screen);
  }

  std::optional<ShownAd> showing() const {
    std::lock_guard lock(mutex_);
    if (!screen_) return std::nullopt;
    ShownAd shown;
    shown.kind = screen_->kind;
    shown.unit = screen_->unit;
    shown.length = screen_->length;
    // An ad left on screen after its end keeps reporting its full length rather than a growing
    // time.
    shown.elapsed = std::clamp(clock_->time() - screen_->start, 0.0, screen_->length);
    shown.reward_earned = screen_->reward_earned;
    return shown;
  }

  bool close_shown_ad() {
    std::lock_guard lock(mutex_);
    if (!screen_) return false;
    const std::uint64_t id = screen_->id;
    // Drops the reward and the end still pending for this show, so closed cannot arrive twice. An
    // undelivered opening stays queued and, being made earlier, arrives before closed.
    std::erase_if(queue_, [id](const Due& d) { return d.show == id; });
    Due closed = make(0.0, What::Closed);
    closed.ad = screen_->ad;
    queue_.push_back(std::move(closed));
    screen_.reset();
    return true;
  }

  std::thread::id thread_id() const { return kOwnThread ? thread_.get_id() : made_on_; }

  // --- Main thread only ------------------------------------------------------------------------------

  /// The handshake: the network thread delivers everything due by the game time now, made before now,
  /// while this thread waits.
  void deliver_due() {
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    until_ = clock_->ticks();
    limit_ = next_seq_;
    if (next_due() == queue_.end()) return;  // most frames: nothing to hand over, no wake-up
    if (!kOwnThread) {
      deliver(lock);
      return;
    }
    ++asked_;
    wake_.notify_one();
    answered_cv_.wait(lock, [this] { return answered_ == asked_; });
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
  }

  void run_main_actions() {
    std::vector<std::function<void()>> actions;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole list lets the actions run without the lock; whatever they hand over lands
      // in the emptied list for the next frame.
      actions.swap(main_actions_);
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
      try {
        actions[i]();
      } catch (...) {
        // The rest are still owed; they go first next frame.
        std::lock_guard lock(mutex_);
        // The action that threw is not retried. If the second of three throws, the third goes back
        // ahead of anything queued in the meantime.
        main_actions_.insert(main_actions_.begin(), std::make_move_iterator(actions.begin() + i + 1),
                             std::make_move_iterator(actions.end()));
        throw;
      }
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      // The world's clock may be gone after this. Code that reads it first checks `stopped_` or
      // finds `screen_` empty, and new uses must do the same.
      clock_ = nullptr;
      queue_.clear();
      main_actions_.clear();
      screen_.reset();
    }
    wake_.notify_one();
    // Joined outside the lock, since the network thread has to take the lock to see `stopped_` and
    // leave.
    if (thread_.joinable()) thread_.join();
  }

 private:
  enum class What { InitComplete, Loaded, LoadFailed, Opening, ShowFailed, Reward, End, Closed };
  struct Due {
    Clock::Ticks at = 0;
    std::uint64_t seq = 0;
    What what = What::Closed;
    std::weak_ptr<Ad> ad;
    AdError error;
    std::uint64_t show = 0;  // the show a reward or an end belongs to; 0 for the rest
    std::function<void(const InitializationStatus&)> on_init;
  };
  struct Screen {
    std::weak_ptr<Ad> ad;
    AdKind kind = AdKind::Interstitial;
    std::string unit;
    double start = 0.0;
    double length = 0.0;
    bool reward_earned = false;
    std::uint64_t id = 0;
  };

  // Call with the lock held and the network not stopped: it reads the clock and takes the next
  // sequence number, which settles the order of events due together.
  Due make(double delay, What what) {
    Due due;
    due.at = clock_->after(delay);
    due.seq = next_seq_++;
    due.what = what;
    return due;
  }

  /// The earliest event of this delivery: made before it began and due by its time.
  std::vector<Due>::iterator next_due() {
    auto best = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->seq >= limit_ || it->at > until_) continue;
      if (best == queue_.end() || it->at < best->at || (it->at == best->at && it->seq < best->seq)) best = it;
    }
    return best;
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || answered_ != asked_; });
      if (stopped_) return;
      try {
        deliver(lock);
      } catch (...) {
        // The error is kept for the main thread, and the delivery is still marked answered below;
        // otherwise deliver_due would wait forever.
        error_ = std::current_exception();
      }
      answered_ = asked_;
      answered_cv_.notify_one();
    }
  }

  // Holds `lock` on entry and on exit, also when a handler throws.
  void deliver(std::unique_lock<std::mutex>& lock) {
    // Searches afresh after each event, because a handler may have added or removed events while
    // the lock was released, which invalidates iterators.
    for (auto it = next_due(); it != queue_.end(); it = next_due()) {
      Due due = std::move(*it);
      // Removed before the handler runs, so an event whose handler throws is not delivered a
      // second time.
      queue_.erase(it);
      std::function<void()> call = apply(due);
      if (!call) continue;
      lock.unlock();
      // Takes the lock back on a normal return and on an exception alike; the next search and
      // run's bookkeeping both rely on holding it.
      struct Relock {
        std::unique_lock<std::mutex>& lock;
        ~Relock() { lock.lock(); }
      } relock{lock};
      call();
    }
  }

  // Under the lock: the state change an event stands for, and the handler call it makes (none when the
  // ad object is gone or the event was overtaken).
  std::function<void()> apply(Due& due) {
    if (due.what == What::InitComplete) {
      // Set before the callback runs, so is_initialized is already true inside it.
      initialized_ = true;
      InitializationStatus status;
      AdapterStatus adapter;
      adapter.state = AdapterState::Ready;
      adapter.description = "Ready";
      // A latency of 0.2 s is reported as 200 ms. It comes from the settings at delivery, which
      // may differ from those at the call.
      adapter.latency_ms = static_cast<int>(std::lround(settings_.init_latency * 1000.0));
      status.adapter_status_map.emplace(std::string(Ads::kAdapterName), adapter);
      if (!due.on_init) return nullptr;
      return [callback = std::move(due.on_init), status = std::move(status)] { callback(status); };
    }
    // The calls returned below capture this pointer, which keeps the ad alive until its handlers
    // have finished.
    std::shared_ptr<Ad> ad = due.ad.lock();
    if (!ad) return nullptr;
    switch (due.what) {
      case What::Loaded:
        ad->loading_ = false;
        // The state changes before the handlers are called, so one of them can show the ad
        // straight away.
        ad->loaded_ = true;
        return [ad] { ad->on_ad_loaded.emit(); };
      case What::LoadFailed:
        ad->loading_ = false;
        return [ad, error = std::move(due.error)] { ad->on_ad_failed_to_load.emit(error); };
      case What::Opening:
        return [ad] { ad->on_ad_opening.emit(); };
      case What::ShowFailed:
        return [ad, error = std::move(due.error)] { ad->on_ad_failed_to_show.emit(error); };
      case What::Reward: {
        if (!screen_ || screen_->id != due.show) return nullptr;
        screen_->reward_earned = true;
        Reward reward;
        reward.type = "reward";
        reward.amount = 1.0;
        // The cast holds because show queues a reward only for the Rewarded kind, which only
        // RewardedAd passes to its base.
        auto* rewarded = static_cast<RewardedAd*>(ad.get());
        return [ad, rewarded, reward] { rewarded->on_user_earned_reward.emit(reward); };
      }
      case What::End:
        // With close_when_finished off, the end is used up here without effect, and the ad stays
        // until close_shown_ad queues its closed event.
        if (!screen_ || screen_->id != due.show || !settings_.close_when_finished) return nullptr;
        // Freed before the handlers run, so a closed handler can show the next ad.
        screen_.reset();
        return [ad] { ad->on_ad_closed.emit(); };
      case What::Closed:
        return [ad] { ad->on_ad_closed.emit(); };
      // Handled before the switch; listed so that the switch names each kind of event.
      case What::InitComplete:
        break;
    }
    return nullptr;
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;         // main thread -> network thread: a delivery is asked for
  std::condition_variable answered_cv_;  // network thread -> main thread: it is over
  std::uint64_t asked_ = 0;
  std::uint64_t answered_ = 0;
  Clock::Ticks until_ = 0;   // game time of the delivery under way
  std::uint64_t limit_ = 0;  // events made from here on wait for the next delivery
  std::exception_ptr error_;
  bool stopped_ = false;

  const Clock* clock_;
  AdNetworkSettings settings_;
  Random random_{0};
  bool initialized_ = false;
  std::vector<Due> queue_;
  std::uint64_t next_seq_ = 0;
  std::optional<Screen> screen_;
  std::uint64_t shows_ = 0;
  std::vector<std::function<void()>> main_actions_;
  // The main thread, where there is no other.
  std::thread::id made_on_ = std::this_thread::get_id();
  std::thread thread_;  // last: it starts once everything above is made
};

// --- Ad objects ---------------------------------------------------------------------------------------

Ad::Ad(std::shared_ptr<AdNetwork> network, AdKind kind, std::string unit)
    : network_(std::move(network)), kind_(kind), unit_(std::move(unit)) {}

Ad::~Ad() = default;

void Ad::load(const AdRequest& /*request*/) {
  network_->load(*this);
}

bool Ad::is_loaded() const {
  return network_->with_lock([this] { return loaded_; });
}

void Ad::show() {
  network_->show(*this);
}

InterstitialAd::InterstitialAd(std::shared_ptr<AdNetwork> network, std::string unit)
    : Ad(std::move(network), AdKind::Interstitial, std::move(unit)) {}

RewardedAd::RewardedAd(std::shared_ptr<AdNetwork> network, std::string unit)
    : Ad(std::move(network), AdKind::Rewarded, std::move(unit)) {}

// --- The service --------------------------------------------------------------------------------------

Ads::Ads(World& world) : world_(world), network_(std::make_shared<AdNetwork>(world.clock())) {
  world_.add_system(*this, Slot::Ads);
}

Ads::~Ads() {
  // Leaves the world first, so no frame hook arrives while the network shuts down.
  world_.remove_system(*this);
  network_->stop();
}

void Ads::configure(const AdNetworkSettings& settings) {
  check_rate("fill_rate", settings.fill_rate);
  check_rate("show_failure_rate", settings.show_failure_rate);
  check_seconds("load_latency", settings.load_latency);
  check_seconds("interstitial_length", settings.interstitial_length);
  check_seconds("rewarded_length", settings.rewarded_length);
  check_seconds("init_latency", settings.init_latency);
  network_->configure(settings);
}

AdNetworkSettings Ads::settings() const {
  return network_->settings();
}

void Ads::set_ios_app_pause_on_background(bool pause) {
  ios_pause_ = pause;
}

bool Ads::ios_app_pause_on_background() const {
  return ios_pause_;
}

void Ads::set_request_configuration(RequestConfiguration configuration) {
  request_configuration_ = std::move(configuration);
}

RequestConfiguration Ads::request_configuration() const {
  return request_configuration_;
}

void Ads::initialize(std::function<void(const InitializationStatus&)> on_complete) {
  network_->initialize(std::move(on_complete));
}

bool Ads::is_initialized() const {
  return network_->initialized();
}

void Ads::run_on_main_thread(std::function<void()> action) {
  network_->run_on_main_thread(std::move(action));
}

namespace {

template <class T>
std::shared_ptr<T> make_ad(const std::shared_ptr<AdNetwork>& network, AdKind kind, std::string unit) {
  // The check takes the lock, but the warning is logged after it is released. The ad is made
  // either way: load checks the unit again, so one added by a later configure can still fill.
  if (auto problem = network->with_lock([&] { return network->unit_problem(kind, unit); }))
    log::warning(
        fmt::format("ads: {} ad for unit \"{}\" will not fill: {}", kind_name(kind), unit, problem->message));
  return std::make_shared<T>(network, std::move(unit));
}

}  // namespace

std::shared_ptr<InterstitialAd> Ads::make_interstitial(std::string unit) {
  return make_ad<InterstitialAd>(network_, AdKind::Interstitial, std::move(unit));
}

std::shared_ptr<RewardedAd> Ads::make_rewarded(std::string unit) {
  return make_ad<RewardedAd>(network_, AdKind::Rewarded, std::move(unit));
}

std::optional<ShownAd> Ads::showing() const {
  return network_->showing();
}

bool Ads::close_shown_ad() {
  return network_->close_shown_ad();
}

std::thread::id Ads::network_thread() const {
  return network_->thread_id();
}

void Ads::before_frame() {
  network_->deliver_due();
}

void Ads::frame_update() {
  network_->run_main_actions();
}

}  // namespace fh
