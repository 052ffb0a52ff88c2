#pragma once
// The autoplay bot: plays the real game through the joystick and the on-screen buttons only, the way a
// player who can see the screen would. It steers to standing plants until the bin is full, drives to the
// collection point, sells, presses the win screen's control, waits for the deck, and goes on.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace fh {
class Joystick;
class Object;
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

  /// A level with no progress for this much game time stops the run with an error.
  static constexpr double kStallSeconds = 120.0;

 private:
  enum class Phase { Harvest, Sell, Won, Riding };

  void before_frame() override;
  void play();
  void steer(const Transform& harvester, const Transform* target);
  const Transform* nearest_plant(const Transform& harvester) const;
  bool press_continue();
  void show_progress(bool final_line);
  void stall_check(int progress_mark);

  World& world_;
  int levels_;
  std::atomic<bool>& done_;
  std::ostream& progress_;
  bool terminal_;
  AutoplayReport report_;
  Phase phase_ = Phase::Harvest;
  double level_started_ = 0.0;
  double phase_started_ = 0.0;
  int last_mark_ = -1;
  double last_progress_ = 0.0;
  double last_line_ = -1.0;
  const Transform* chased_ = nullptr;
  double chase_started_ = 0.0;
  std::set<const Object*> skipped_;
};

}  // namespace fh::app
