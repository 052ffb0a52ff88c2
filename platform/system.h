#pragma once
// Engine services that run at fixed points of the world's frame (input, physics, tweens, drawing), and
// the frame itself, once, in order. World::step runs:
//
//    1. the clock: the frame's time, and the fixed steps it owes; the scene, when one is due to be built
//    2. before_frame of every system, in slot order: Input (a recording's line and state hash, or a
//       replay's input; then the window's events: pointer, keys, pads), Bot (the autoplay bot's presses),
//       Social (a cover ending), Ads (the ad network's deliveries)
//    3. first-frame hooks of components made or enabled since; then, per fixed step owed: fixed-step
//       hooks, then after_fixed_step of every system: Physics (the step, then its trigger reports);
//       first-frame hooks of components made during a fixed step run before the next one
//    4. first-frame hooks; frame hooks; delayed calls that fell due; routines that fell due
//    5. frame_update of every system: Tweens, Ads (ad screens ending)
//    6. late-frame hooks
//    7. render of every system: Gui (last frame's labels cleared), Scene (the 3D scene drawn)
//    8. GUI hooks (labels asked for this frame)
//    9. after_gui of every system: Ui (the UI drawn over the scene), Audio (finished clips let go)
//   10. the sweep: timed and asked-for destruction, destroyed hooks, memory freed; then a scene unload
//       that was asked for
//
// Systems of one slot run in the order they were added. Frame lengths and fixed steps: platform/clock.h.

#include <cstdint>

namespace fh {

/// Where a system runs among the others, in every phase it takes part in.
enum class Slot : std::uint8_t { Input, Bot, Social, Ads, Physics, Tweens, Gui, Scene, Ui, Audio };

class System {
 public:
  virtual ~System() = default;
  /// Step 2 of the frame: gather input, deliver what arrived.
  virtual void before_frame() {}
  /// Step 3, after each fixed step's hooks: advance physics and report trigger contacts.
  virtual void after_fixed_step() {}
  /// Step 5, after the due routines: advance tweens.
  virtual void frame_update() {}
  /// Step 7, after the late-frame hooks, before the GUI hooks: draw the scene.
  virtual void render() {}
  /// Step 9, after the GUI hooks: finish drawing.
  virtual void after_gui() {}

 protected:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
};

}  // namespace fh
