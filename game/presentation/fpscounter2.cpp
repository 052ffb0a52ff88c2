#include "game/presentation/fpscounter2.h"

#include <cmath>

#include "game/presentation/fps.h"
#include "platform/gui.h"

namespace fh::game {
namespace {

// The readout's GUI drawing depth: labels of a lower depth (the default is 0) are drawn over it.
constexpr int kGuiDepth = 2;
constexpr double kSettleSeconds = 0.1;
constexpr double kHoldSeconds = 0.5;
const Vec2 kPosition{5.0f, 40.0f};
const Vec2 kSize{100.0f, 25.0f};

}  // namespace

const Register<FPSCOUNTER2> fpscounter2_type("FPSCOUNTER2");

void FPSCOUNTER2::on_first_frame() {
  world().service<Gui>().set_depth(kGuiDepth);
  start_routine(Sample());
}

void FPSCOUNTER2::on_gui() {
  world().service<Gui>().label(kPosition, kSize, label);
}

Routine FPSCOUNTER2::Sample() {
  // Real-time waits: waits of game time would never end at time scale 0, and "Pause" would never show.
  for (;;) {
    if (world().clock().time_scale() == 1.0f) {
      co_await wait_real_seconds(kSettleSeconds);
      // The real length of the frame: should the time scale leave 1 during the wait above, the scaled
      // one would read 0 and the rate infinite.
      count = 1.0f / world().clock().unscaled_delta();
      // Halves go to the even neighbour (the default rounding mode): 60.5 shows as 60, 61.5 as 62.
      label = "FPS :" + float_text(std::nearbyint(count));
      co_await wait_real_seconds(kHoldSeconds);
    } else {
      label = "Pause";
      co_await wait_real_seconds(kHoldSeconds);
    }
  }
}

}  // namespace fh::game
