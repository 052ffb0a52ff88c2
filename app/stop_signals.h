#pragma once
// Ctrl-C and SIGTERM as a request to leave the game properly.

#include <atomic>

namespace fh::app {

/// Raised by the first SIGINT or SIGTERM once stop_on_signals has run; a run's drivers stop before
/// their next frame when it is up (the bot raises it too, when it is done).
std::atomic<bool>& stop_requested();

/// The first Ctrl-C lets the game leave properly (pause and quit hooks, a last save); the handler then
/// falls back to the default, so a second Ctrl-C ends a game that hangs.
void stop_on_signals();

}  // namespace fh::app
