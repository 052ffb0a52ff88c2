#pragma once
// The social service: initialisation, app activation, and the screens it lays over the game (login,
// consent). Locally it always succeeds and journals every call (service "social") in the AnalyticsLog.

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/system.h"

namespace fh {

class AnalyticsLog;
class World;

/// The social service. Callbacks run on the main thread, inside a frame, in this system's before_frame;
/// a callback may call back into the service (init, activate_app, cover_game) and change the clock's
/// time scale. A World service (world.service<Social>()), so it outlives scene reloads. Journal events:
/// "init", "init_complete", "activate_app", "cover", "uncover", "cover_after_init".
class Social : public System {
 public:
  /// Registers itself with world.add_system; ~Social removes itself.
  explicit Social(World& world);
  ~Social() override;

  bool is_initialized() const { return initialized_; }
  /// Starts initialising; `on_init_complete` runs during the next frame's before_frame (the local
  /// service always succeeds), `on_hide_game(bool is_game_shown)` whenever the service covers (false)
  /// or uncovers (true) the game. Journals "init" (args {"again": true} after the first), and
  /// "init_complete" just before `on_init_complete` runs. A second init
  /// while one is pending or done is journalled and its callbacks replace the earlier ones: only the
  /// newest `on_init_complete` runs, on the frame after that call, even when the service is already up.
  /// Either callback may be empty.
  void init(std::function<void()> on_init_complete, std::function<void(bool is_game_shown)> on_hide_game);
  /// Journals "activate_app"; before the initialisation is complete it also warns and args carry
  /// "before_initialize": true.
  void activate_app();
  /// Covers the game now (calls on_hide_game(false)) and uncovers it after `seconds` of REAL time
  /// (unscaled: game time may be standing still meanwhile), calling on_hide_game(true) in the
  /// before_frame of the first frame that reaches it, never the frame it was covered in. Journals
  /// "cover" (args {"seconds"}) and "uncover". Covering while covered keeps the later of the two ends
  /// and does not call on_hide_game(false) again. Negative (or NaN) seconds count as 0.
  void cover_game(double seconds);
  /// A setting: when > 0, the service covers the game for this many real seconds right after its
  /// initialisation first completes (after on_init_complete), the way a login or consent screen would;
  /// set it before that. Default 0. Journals "cover_after_init", args {"seconds"}.
  void set_cover_after_init(double seconds);
  /// The game is covered by the service right now.
  bool covering() const { return covered_; }

 protected:
  void before_frame() override;

 private:
  void hide_game(bool is_game_shown);

  World& world_;
  AnalyticsLog& log_;
  std::function<void()> on_init_complete_;
  std::function<void(bool)> on_hide_game_;
  bool init_called_ = false;
  bool init_due_ = false;
  std::uint64_t init_frame_ = 0;  // the frame init was last called in; it completes on a later one
  bool initialized_ = false;
  bool covered_ = false;
  Clock::Ticks uncover_at_ = 0;  // unscaled
  double cover_after_init_ = 0.0;
};

}  // namespace fh
