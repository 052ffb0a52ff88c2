/*
 * Feeds a recording back into a world, one frame at a time. The run's driver calls next_frame
 * between frames for the length of the next one, which also applies the screen size and focus
 * changes; before_frame then checks the recorded hash and gives the frame's other input. next_
 * links the two: it counts the frames handed out, so the frame under way is at next_ - 1.
 */
#include "app/replayer.h"

#include "app/state_hash.h"
#include "game/flow/references.h"
#include "platform/joystick.h"
#include "platform/render.h"
#include "platform/world.h"
#include "runtime/input_tap.h"

namespace fh::app {

Replayer::Replayer(World& world, const Replay& replay) : world_(world), replay_(replay) {
  world_.add_system(*this, Slot::Input);
}

Replayer::~Replayer() {
  world_.remove_system(*this);
}

std::optional<double> Replayer::next_frame() {
  // No length ends the run, either after the last frame or once a hash has differed.
  if (divergence_ || next_ >= replay_.frames.size()) return std::nullopt;
  const ReplayFrame& frame = replay_.frames[next_];
  // As the window's driver does before a frame: the screen's size, then a change of focus.
  if (frame.screen) world_.service<Screen>().set_size(frame.screen->first, frame.screen->second);
  for (const InputEvent& event : frame.events)
    if (event.kind == InputEvent::Kind::Focus) world_.service<InputTap>().focus(event.paused);
  ++next_;
  return Clock::to_seconds(frame.ticks);
}

void Replayer::before_frame() {
  // No frame has been handed out yet, and next_ - 1 would wrap around.
  if (next_ == 0) return;
  const ReplayFrame& frame = replay_.frames[next_ - 1];
  if (frame.hash) {
    // Hashed before any input is given, as the recorded hash was taken at the frame's start.
    const std::uint64_t hash = state_hash(world_);
    if (hash != *frame.hash) {
      divergence_ = Divergence{world_.clock().frame_count(), *frame.hash, hash};
      // The frame gets no input, and next_frame then ends the run, so the first difference is the
      // one reported.
      return;
    }
  }
  for (const InputEvent& event : frame.events) give(event);
}

void Replayer::give(const InputEvent& event) {
  InputTap& tap = world_.service<InputTap>();
  switch (event.kind) {
    case InputEvent::Kind::Down:
    case InputEvent::Kind::Move:
    case InputEvent::Kind::Up: {
      while (pointers_.size() <= event.pointer) pointers_.push_back(std::make_unique<Pointer>(world_));
      // Pointers are made up to the index needed: if pointer 2 comes first, 0, 1 and 2 are
      // created.
      Pointer& pointer = *pointers_[event.pointer];
      // The window's size is set before the point is given, in the same way for all three kinds.
      pointer.set_window(event.window);
      if (event.kind == InputEvent::Kind::Down)
        pointer.down(event.point);
      else if (event.kind == InputEvent::Kind::Move)
        pointer.move(event.point);
      else
        pointer.up(event.point);
      return;
    }
    case InputEvent::Kind::Axis: {
      // The stick the bot steers (the scene's reference to it) or, without one, the window's keys' stick.
      Joystick* stick = game::References::Instance() ? game::References::Instance()->joystick.get() : nullptr;
      if (!stick) stick = world_.find<Joystick>();
      if (stick) tap.set_axis(*stick, event.point);
      return;
    }
    case InputEvent::Kind::Pause:
      tap.toggle_pause();
      return;
    case InputEvent::Kind::Focus:
      return;  // given between frames, by next_frame
  }
}

}  // namespace fh::app
