#pragma once
// The autoplay bot: plays the real game through the joystick and taps on what the screen shows, the way
// a player who can see it would. It steers to standing plants until the bin is full, drives to the
// collection point, sells, taps the win screen's control, rides the deck on, and at the start of a level
// drives into a shop when it has coins to spend.

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay_shopping.h"
#include "app/plant_finder.h"
#include "platform/object.h"
#include "platform/system.h"
#include "runtime/pointer.h"

namespace fh {
class Transform;
class World;
}  // namespace fh

namespace fh::app {

struct AutoplayReport {
  int levels_completed = 0;
  double game_time = 0.0;
  /// Game seconds each completed level took, from its start to its win screen.
  std::vector<double> level_times;
  int coins = 0;
  /// What it bought in the shops.
  int speed_upgrades = 0;
  int spike_upgrades = 0;
  std::vector<std::string> harvesters;
  /// Why the bot gave up; empty when it finished.
  std::string failure;
};

class Autoplay : public System {
 public:
  /// Plays `levels` levels of `world`'s game, raising `done` when it has finished or given up. Progress
  /// goes to `progress`: one line updated in place when it is a terminal, plain lines otherwise.
  Autoplay(World& world, int levels, std::atomic<bool>& done, std::ostream& progress, bool terminal);
  ~Autoplay() override;

  const AutoplayReport& report() const { return report_; }

  /// A level with no progress for this much game time stops the run with an error; so does one with no
  /// progress for this much real time, for a game whose time stands still.
  static constexpr double kStallSeconds = 120.0;
  static constexpr double kStallWallSeconds = 300.0;

 private:
  enum class Phase { Harvest, Sell, Won, Riding, ToShop, Shopping, LeavingShop };

  void before_frame() override;
  void play();
  /// A new level is in play: shop first if there is something worth buying.
  void start_level(double now);
  void shop(double now);
  void steer(const Transform& harvester, const Transform* target);
  const Transform* nearest_plant(const Transform& harvester);
  /// Taps the control bound to `action` where it shows on the screen; false when it is not on screen or
  /// something covers it.
  bool tap_control(std::string_view action);
  void show_progress(bool final_line);
  void stall_check(int progress_mark);
  void fail(const std::string& why);

  World& world_;
  int levels_;
  std::atomic<bool>& done_;
  std::ostream& progress_;
  bool terminal_;
  Pointer pointer_;
  AutoplayReport report_;
  Phase phase_ = Phase::Harvest;
  bool started_ = false;
  double level_started_ = 0.0;
  double phase_started_ = 0.0;
  int last_mark_ = -1;
  double last_progress_ = 0.0;
  std::chrono::steady_clock::time_point last_progress_wall_ = std::chrono::steady_clock::now();
  double last_line_ = -1.0;
  Ref<Object> chased_;
  double chase_started_ = 0.0;
  std::vector<Ref<Object>> skipped_;
  PlantFinder plants_;
  Errand errand_;
  bool bought_ = false;
  double last_tap_ = 0.0;
};

}  // namespace fh::app
