#pragma once
// The corner frame-rate readout, drawn by the immediate-mode GUI: "FPS :<rate>" refreshed every 0.6 s
// while game time runs at its normal pace, "Pause" whenever it does not (the social service covering the
// game sets the time scale to 0). Its waits are in real time, so it keeps going while the game stands still.

#include <string>

#include "platform/scene.h"

namespace fh::game {

class FPSCOUNTER2 : public Behaviour {
 protected:
  void on_first_frame() override;
  void on_gui() override;

 private:
  /// What the GUI pass draws.
  std::string label;
  /// The last sampled rate.
  float count = 0.0f;

  Routine Sample();
};

}  // namespace fh::game
