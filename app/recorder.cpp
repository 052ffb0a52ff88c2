/*
 * Turns a running world into recording lines, one per frame, holding the frame's length, the
 * screen size when it changed, state hashes and input. Whichever comes first in a frame (the Input
 * slot, a checkpoint or a heard event) opens its line through catch_up, and the others add to it.
 * finish writes the end record.
 */
#include "app/recorder.h"

#include "platform/render.h"
#include "platform/world.h"

namespace fh::app {

Recorder::Recorder(World& world, const std::filesystem::path& file, const ReplayHeader& header)
    : world_(world), writer_(file, header) {
  between_frames_.reserve(8);
  world_.add_system(*this, Slot::Input);
  world_.service<InputTap>().listen(this);
}

Recorder::~Recorder() {
  world_.service<InputTap>().listen(nullptr);
  world_.remove_system(*this);
}

void Recorder::catch_up() {
  const Clock& clock = world_.clock();
  // With frame_ already 5, further calls during frame 5 return here, so a frame gets one line.
  if (clock.frame_count() == frame_) return;
  frame_ = clock.frame_count();
  writer_.frame(clock.unscaled_delta_ticks());
  for (const InputEvent& event : between_frames_) writer_.event(event);
  between_frames_.clear();
  const Screen& screen = world_.service<Screen>();
  if (screen.width() != screen_width_ || screen.height() != screen_height_) {
    screen_width_ = screen.width();
    screen_height_ = screen.height();
    writer_.screen(screen_width_, screen_height_);
  }
}

void Recorder::before_frame() {
  catch_up();
}

void Recorder::checkpoint(std::uint64_t hash) {
  catch_up();
  writer_.hash(hash);
}

void Recorder::heard(const InputEvent& event) {
  // Focus changes come between frames, from the window's driver: they belong before the next frame.
  if (event.kind == InputEvent::Kind::Focus) {
    between_frames_.push_back(event);
    return;
  }
  catch_up();
  writer_.event(event);
}

void Recorder::finish(std::uint64_t hash) {
  // Stops listening first, so that no event is written after the end record.
  world_.service<InputTap>().listen(nullptr);
  writer_.end(frame_, hash);
}

}  // namespace fh::app
