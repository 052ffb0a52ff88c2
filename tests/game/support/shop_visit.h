#pragma once
// A player's visit to the deck's shops, on the real game scene: driving into a zone with the joystick,
// pressing the screens' controls, and waiting for the harvester to drive back out.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {
class Shop;
}

namespace fh::test {

/// Steers the current harvester toward `target` with the joystick, a frame at a time, until `done` says
/// so (checked before each frame) or `max_frames` have passed; then lets go of the stick. True when done.
bool drive_until(World& world, Vec3 target, const std::function<bool()>& done, int max_frames = 900);

/// Drives to the nearest standing plants until `count` plants are counted on the harvester's stack (the
/// cutter may take a few more at once), then lets the items land. True when they were.
bool harvest(World& world, int count);

/// The zones of the deck in play.
game::Shop& upgrade_zone();
game::Shop& harvester_zone();

/// Drives into `zone` and waits for its screen, which opens 0.6 s after the entry. True when it opened.
bool enter_shop(World& world, game::Shop& zone);

/// The active control bound to `action`, or null.
Button* control(World& world, std::string_view action);

/// A player's tap at the centre of `button` on the screen: true when it reached the button's operation.
bool press(World& world, Button& button);

/// Taps on each of `buttons` in turn inside the next frame, where the window's and the bot's presses land
/// (the Input slot, before every hook of the frame), then finishes that frame. True when every tap
/// reached its button's operation.
bool press_in_frame(World& world, const std::vector<Button*>& buttons);

/// Frames until the harvester has driven out of a shop and the stick is the player's again.
void wait_for_control(World& world);

}  // namespace fh::test
