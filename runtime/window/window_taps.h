#pragma once
// A counted run's taps (--tap FRAME:X,Y), given to the window as a player's mouse would give them: the
// same for the desktop's window and the browser's canvas.

#include <cstdint>
#include <vector>

#include "runtime/window/windowed.h"

namespace fh {

/// Puts the presses and releases of the taps due before frame `frame` into SDL's queue: a tap presses
/// before its frame and lets go before the next.
void push_taps(const std::vector<WindowTap>& taps, std::uint64_t frame);

}  // namespace fh
