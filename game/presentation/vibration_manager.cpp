/*
 * Turns each haptic request into a routine of pulse, wait, pulse, wait. The vibration setting is
 * checked on the request and again at each pulse, so switching it off silences a running pattern.
 */
#include "game/presentation/vibration_manager.h"

#include "game/flow/user_prefs.h"

namespace fh::game {
namespace {

constexpr float kLightWait = 0.05f;

}  // namespace

const Register<VibrationManager> vibration_manager_type("VibrationManager");

void VibrationManager::on_created() {
  claim_instance();
}

void VibrationManager::PlayLight() {
  if (UserPrefs::Instance().vibration()) start_routine(Pattern(kLightWait, HapticKind::Light));
}

void VibrationManager::PlayHaptics(float wait) {
  if (UserPrefs::Instance().vibration()) start_routine(Pattern(wait, HapticKind::Medium));
}

Routine VibrationManager::Pattern(float wait, HapticKind second) {
  // Stored before the busy check: PlayHaptics(0.2) during a light pattern's first wait makes its
  // second wait 0.2 s instead of 0.05 s.
  delay = wait;
  if (isPlayingHaptics) co_return;
  isPlayingHaptics = true;
  Pulse(HapticKind::Light);
  co_await wait_seconds(delay);
  Pulse(second);
  co_await wait_seconds(delay);
  isPlayingHaptics = false;
}

void VibrationManager::Pulse(HapticKind kind) {
  if (UserPrefs::Instance().vibration()) world().service<Haptics>().pulse(kind);
}

}  // namespace fh::game
