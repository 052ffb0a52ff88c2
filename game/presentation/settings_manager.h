#pragma once
// The settings screen: sound and vibration switched on and off, the game's store page to rate it, and
// the privacy policy. Each pair of indicators shows which way a setting stands; the profile in memory
// changes with it and reaches the store when the profile saves.

#include <string>

#include "platform/scene.h"

namespace fh::game {

class SettingsManager : public Behaviour {
 public:
  Ref<Object> vibrationOn;
  Ref<Object> vibrationOff;
  Ref<Object> soundOn;
  Ref<Object> soundOff;

  /// "market://details?id=" and the package identifier the platform reports.
  static std::string ANDROID_RATEUS_LINK();
  /// The privacy policy's address, as configured.
  static std::string ANDROID_POLICY_LINK();

  /// The shown indicator, not the stored value, decides which way each toggle goes.
  void ToggleVibration();
  void ToggleSound();
  void OnClickRateUs();
  void OnClickPrivacyPolicy();
  /// Hides the screen: the behaviour's own object.
  void HideSettings() { object().set_active(false); }

 protected:
  void on_first_frame() override;
};

}  // namespace fh::game
