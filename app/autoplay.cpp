#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <glm/geometric.hpp>
#include <ostream>
#include <sstream>

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/hud.h"
#include "game/shop/deck.h"
#include "game/shop/shop_data.h"
#include "platform/joystick.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "runtime/input_tap.h"

namespace fh::app {
namespace {

using namespace fh::game;

// What the bot reads off the screen: "<in the bin>/<bin size>" and "Coins: <n>".
struct Bin {
  int count = 0, capacity = 0;
};

Bin read_bin(const HUD& hud) {
  Bin bin;
  if (hud.collectionAmount)
    std::sscanf(hud.collectionAmount->text.c_str(), "%d/%d", &bin.count, &bin.capacity);
  return bin;
}

int read_coins(const HUD& hud) {
  int coins = 0;
  if (hud.coins) std::sscanf(hud.coins->text.c_str(), "Coins: %d", &coins);
  return coins;
}

Button* find_button(Transform& t, std::string_view action) {
  if (!t.object().active_in_hierarchy()) return nullptr;
  for (const auto& component : t.object().components())
    if (auto* button = component->as<Button>(); button && button->action == action) return button;
  for (Transform* child : t.children())
    if (Button* hit = find_button(*child, action)) return hit;
  return nullptr;
}

bool shown(const Ref<Object>& screen) {
  return screen && screen->active_self();
}

// Seconds the deck takes to carry the harvester to the next field, with a little to spare.
constexpr double kRideSeconds = 3.3;
// A target chased this long without being cut is given up for another.
constexpr double kChaseSeconds = 6.0;
// Driving into a shop's zone and its screen opening take no longer than this.
constexpr double kShopReachSeconds = 20.0;
// How long the bot looks at a shop's screen before each tap.
constexpr double kShopLookSeconds = 0.5;
// From the back control to the harvester driving again: the 0.6 s move out, with a little to spare.
constexpr double kLeaveShopSeconds = 0.8;

}  // namespace

Autoplay::Autoplay(World& world, int levels, std::atomic<bool>& done, std::ostream& progress, bool terminal)
    : world_(world), levels_(levels), done_(done), progress_(progress), terminal_(terminal), pointer_(world) {
  world_.add_system(*this, Slot::Bot);
}

Autoplay::~Autoplay() {
  world_.remove_system(*this);
}

void Autoplay::before_frame() {
  if (done_.load()) return;
  report_.game_time = world_.clock().time();
  play();
}

const Transform* Autoplay::nearest_plant(const Transform& harvester) {
  const LevelManager* levels = LevelManager::Instance();
  if (!levels || !levels->currentLevel || !levels->currentLevel->farmField) return nullptr;
  return plants_.nearest(*levels->currentLevel->farmField, harvester.position(), harvester.forward(),
                         skipped_);
}

void Autoplay::steer(const Transform& harvester, const Transform* target) {
  Joystick* stick = References::Instance() ? References::Instance()->joystick.get() : nullptr;
  if (!stick) return;
  InputTap& tap = world_.service<InputTap>();
  if (!target) {
    tap.set_axis(*stick, {0.0f, 0.0f});
    return;
  }
  const Vec3 to = target->position() - harvester.position();
  const Vec2 flat(to.x, to.z);
  const float distance = glm::length(flat);
  if (distance < 1e-3f) {
    tap.set_axis(*stick, {0.0f, 0.0f});
    return;
  }
  const Vec2 direction = flat / distance;
  const Vec3 f = harvester.forward();
  const float facing = glm::dot(glm::normalize(Vec2(f.x, f.z)), direction);
  // Close by and off to the side, creep while turning so the harvester does not circle its target.
  const float push = (distance < 6.0f && facing < 0.7f) ? 0.42f : 1.0f;
  tap.set_axis(*stick, direction * push);
}

bool Autoplay::tap_control(std::string_view action) {
  Button* button = nullptr;
  for (Transform* root : world_.roots())
    if ((button = find_button(*root, action))) break;
  if (!button) return false;
  const Screen& screen = world_.service<Screen>();
  const Vec2 window(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
  pointer_.set_window(window);
  const std::optional<Vec2> at = screen_point(world_, *button, window);
  return at && tap(pointer_, *at);
}

void Autoplay::start_level(double now) {
  level_started_ = now;
  skipped_.clear();
  errand_ = PlanErrand(report_.coins);
  phase_ = errand_.kind == Errand::Kind::None ? Phase::Harvest : Phase::ToShop;
  phase_started_ = now;
  bought_ = false;
}

void Autoplay::shop(double now) {
  HarvesterManager& harvester = *HarvesterManager::Instance();
  const UIManager& ui = *UIManager::Instance();
  const bool upgrades = errand_.kind == Errand::Kind::Upgrade;
  const Ref<Object>& screen = upgrades ? ui.upgradeShopUI : ui.harvesterShopUI;
  switch (phase_) {
    case Phase::ToShop: {
      if (shown(screen)) {
        phase_ = Phase::Shopping;
        phase_started_ = last_tap_ = now;
        steer(harvester.transform(), nullptr);
        return;
      }
      const DECK* deck = LevelManager::Instance()->currentLevel->DECK->get<DECK>();
      const Ref<Object> zone = upgrades ? deck->upgradeShop : deck->harvesterShop;
      // Once parked the stick is the shop's; let go and wait for the screen.
      steer(harvester.transform(), harvester.harvesterController->joystick ? &zone->transform() : nullptr);
      if (now - phase_started_ > kShopReachSeconds)
        fail(std::string("could not reach the ") + (upgrades ? "upgrade" : "harvester") + " shop");
      return;
    }
    case Phase::Shopping: {
      // A look at the screen before each tap, as a player takes: the purchase, then the back control.
      if (now - last_tap_ < kShopLookSeconds) return;
      last_tap_ = now;
      const int coins = report_.coins;
      if (!bought_) {
        char harvester_buy[48];
        std::snprintf(harvester_buy, sizeof harvester_buy, "HarvesterShop.OnClickBuy(%d)", errand_.harvester);
        const std::string_view buy =
            upgrades ? (errand_.speed ? "UpgradeShop.OnClickSpeedUpgrade" : "UpgradeShop.OnClickSpikeUpgrade")
                     : harvester_buy;
        if (tap_control(buy) && read_coins(*HUD::Instance()) < coins) {
          if (!upgrades)
            report_.harvesters.push_back(
                ShopData::Data()->harvestersData[static_cast<std::size_t>(errand_.harvester)].name);
          else
            (errand_.speed ? report_.speed_upgrades : report_.spike_upgrades) += 1;
        }
        bought_ = true;
        return;
      }
      if (tap_control(upgrades ? "UpgradeShop.OnClickBackUpgradeShop"
                               : "HarvesterShop.OnClickBackHarvesterShop")) {
        phase_ = Phase::LeavingShop;
        phase_started_ = now;
      } else if (now - phase_started_ > kShopReachSeconds) {
        fail("could not leave the shop");
      }
      return;
    }
    case Phase::LeavingShop:
      if (now - phase_started_ >= kLeaveShopSeconds) {
        phase_ = Phase::Harvest;
        phase_started_ = now;
      }
      return;
    default:
      return;
  }
}

void Autoplay::play() {
  HarvesterManager* harvester = HarvesterManager::Instance();
  HUD* hud = HUD::Instance();
  UIManager* ui = UIManager::Instance();
  const LevelManager* levels = LevelManager::Instance();
  // Whatever the state (no level built, no harvester, time standing still), a run that gets nowhere
  // ends: progress is anything the screen shows changing.
  const Bin bin = hud ? read_bin(*hud) : Bin{};
  if (hud) report_.coins = read_coins(*hud);
  stall_check(report_.levels_completed * 100000 + report_.coins * 100 + bin.count + static_cast<int>(phase_));
  if (done_.load() || !harvester || !hud || !ui || !levels || !levels->currentLevel) return;
  const double now = world_.clock().time();
  if (!started_) {
    started_ = true;
    start_level(now);
  }
  const bool won = shown(ui->winCanvas);

  switch (phase_) {
    case Phase::Harvest:
    case Phase::Sell: {
      if (won) {
        report_.levels_completed += 1;
        report_.level_times.push_back(now - level_started_);
        phase_ = Phase::Won;
        phase_started_ = now - 1.0;  // tap at once
        steer(harvester->transform(), nullptr);
        show_progress(false);
        return;
      }
      // Wandered onto a shop's pad on the way: straight back out.
      if (shown(ui->upgradeShopUI)) tap_control("UpgradeShop.OnClickBackUpgradeShop");
      if (shown(ui->harvesterShopUI)) tap_control("HarvesterShop.OnClickBackHarvesterShop");
      if (phase_ == Phase::Harvest && bin.capacity > 0 && bin.count >= bin.capacity) phase_ = Phase::Sell;
      if (phase_ == Phase::Sell && bin.count == 0) phase_ = Phase::Harvest;
      const Transform* target = nullptr;
      if (phase_ == Phase::Harvest) {
        target = nearest_plant(harvester->transform());
        const Ref<Object> candidate = target ? Ref<Object>(&target->object()) : Ref<Object>();
        if (!(candidate == chased_)) {
          chased_ = candidate;
          chase_started_ = now;
        } else if (target && now - chase_started_ > kChaseSeconds) {
          skipped_.push_back(candidate);
          chased_ = nullptr;
        }
        if (!target && bin.count > 0) phase_ = Phase::Sell;
      }
      if (phase_ == Phase::Sell) target = levels->currentLevel->collectionPoint.get();
      steer(harvester->transform(), target);
      break;
    }
    case Phase::Won:
      // The control may not answer yet (the ads are still starting), and while the ad plays over it a
      // tap reaches the ad, not the control: tap again every second until the screen goes.
      if (!won) {
        phase_ = Phase::Riding;
        phase_started_ = now;
      } else if (now - phase_started_ >= 1.0) {
        tap_control("AdsManager.showInstertitial");
        phase_started_ = now;
      }
      break;
    case Phase::Riding:
      if (now - phase_started_ >= kRideSeconds) {
        if (report_.levels_completed >= levels_) {
          show_progress(true);
          done_.store(true);
          return;
        }
        start_level(now);
      }
      break;
    case Phase::ToShop:
    case Phase::Shopping:
    case Phase::LeavingShop:
      shop(now);
      break;
  }
  show_progress(false);
}

void Autoplay::fail(const std::string& why) {
  report_.failure = why;
  show_progress(true);
  done_.store(true);
}

void Autoplay::stall_check(int progress_mark) {
  const double now = world_.clock().time();
  const auto wall = std::chrono::steady_clock::now();
  if (progress_mark != last_mark_) {
    last_mark_ = progress_mark;
    last_progress_ = now;
    last_progress_wall_ = wall;
    return;
  }
  const bool game_stall = now - last_progress_ >= kStallSeconds;
  if (!game_stall && wall - last_progress_wall_ < std::chrono::duration<double>(kStallWallSeconds)) return;
  // Only now is there anything to say: the bot makes no text in a frame that goes on.
  std::ostringstream why;
  why << "level " << report_.levels_completed + 1 << " made no progress for ";
  if (game_stall)
    why << kStallSeconds << " s of game time";
  else
    why << kStallWallSeconds << " s of real time (game time stood still)";
  fail(why.str());
}

void Autoplay::show_progress(bool final_line) {
  const double now = world_.clock().time();
  // On a terminal the line is redrawn twice a game second; elsewhere a line every ten game seconds.
  const double every = terminal_ ? 0.5 : 10.0;
  if (!final_line && last_line_ >= 0.0 && now - last_line_ < every) return;
  last_line_ = now;
  const HUD* hud = HUD::Instance();
  const Bin bin = hud ? read_bin(*hud) : Bin{};
  char line[160];
  std::snprintf(line, sizeof line, "autoplay: level %d of %d, bin %d/%d, coins %d, %.1f s of game time",
                std::min(report_.levels_completed + 1, levels_), levels_, bin.count, bin.capacity,
                report_.coins, now);
  if (terminal_)
    progress_ << '\r' << line << "\x1b[K" << (final_line ? "\n" : "") << std::flush;
  else
    progress_ << line << '\n' << std::flush;
}

}  // namespace fh::app
