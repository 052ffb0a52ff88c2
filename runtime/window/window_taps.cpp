/*
 * Queues left-button mouse events in SDL for the taps that begin or end at the given frame.
 */
#include "runtime/window/window_taps.h"

#include <SDL2/SDL.h>

namespace fh {

void push_taps(const std::vector<WindowTap>& taps, std::uint64_t frame) {
  for (const WindowTap& tap : taps) {
    // A tap for frame 5 presses at 5 and releases at 6, so a skipped frame number loses its
    // events.
    if (tap.frame != frame && tap.frame + 1 != frame) continue;
    SDL_Event event{};
    event.type = tap.frame == frame ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = tap.frame == frame ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(tap.point.x);
    event.button.y = static_cast<Sint32>(tap.point.y);
    SDL_PushEvent(&event);
  }
}

}  // namespace fh
