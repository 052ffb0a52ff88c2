// Haptic pulses, recorded and passed on to open game controllers as short rumbles.

#include "platform/haptics.h"

#include <SDL.h>

#include "platform/world.h"

namespace fh {
namespace {

struct Rumble {
  Uint16 low, high;
  Uint32 milliseconds;
};

// A tap, not a buzz: the low motor barely turns for a light pulse.
Rumble rumble_of(HapticKind kind) {
  Rumble r{0x1800, 0x4000, 40};
  if (kind == HapticKind::Medium) r = {0x5000, 0x9000, 60};
  return r;
}

// Rumbles every game controller someone has opened; true when there was one.
bool rumble_open_pads(HapticKind kind) {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
  const Rumble r = rumble_of(kind);
  bool any = false;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i))) {
      SDL_GameControllerRumble(pad, r.low, r.high, r.milliseconds);
      any = true;
    }
  }
  return any;
}

}  // namespace

void Haptics::pulse(HapticKind kind) {
  HapticPulse p;
  p.kind = kind;
  p.time = world_.clock().time();
  pulses_.push_back(p);
  if (rumble_open_pads(kind)) ++rumbles_;
}

}  // namespace fh
