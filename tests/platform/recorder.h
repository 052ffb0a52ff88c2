#pragma once
// A behaviour that writes down every hook it gets, and a world stepped with a fixed frame time.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace fh::test {

/// Hook calls in order, as "frame:object:hook" (frame 0 is outside any step).
std::vector<std::string>& events();

class Recorder : public Behaviour {
 public:
  /// Runs inside on_frame, once, on the frame given (0: never); lets a test act mid-frame.
  std::uint64_t act_on_frame = 0;
  std::function<void(Recorder&)> act;

 protected:
  void on_created() override { note("created"); }
  void on_enabled() override { note("enabled"); }
  void on_disabled() override { note("disabled"); }
  void on_first_frame() override { note("first"); }
  void on_fixed_step() override { note("fixed"); }
  void on_frame() override;
  void on_late_frame() override { note("late"); }
  void on_destroyed() override { note("destroyed"); }
  void on_app_pause(bool paused) override { note(paused ? "pause" : "resume"); }
  void on_app_quit() override { note("quit"); }

 private:
  void note(const char* hook);
};

/// A world whose assets are the test fixtures.
World fixture_world();

/// Steps `world` one frame of 1/60 s, `frames` times.
void run_frames(World& world, int frames, double seconds = 1.0 / 60.0);

/// The events of one frame, without the frame prefix.
std::vector<std::string> frame_events(int frame);

}  // namespace fh::test
