#include "game/presentation/settings_manager.h"

#include "game/flow/user_prefs.h"
#include "platform/app.h"
#include "platform/toast.h"

namespace fh::game {
namespace {

// The first look at a setting: its "on" indicator first, then the "off" one.
void Show(const Ref<Object>& on, const Ref<Object>& off, bool state) {
  on->set_active(state);
  off->set_active(!state);
}

// A toggle flips the setting, then hides the indicator that was shown before showing the other.
void Flip(const Ref<Object>& on, const Ref<Object>& off, bool& setting) {
  const bool wasOn = on->active_self();
  setting = !wasOn;
  (wasOn ? on : off)->set_active(false);
  (wasOn ? off : on)->set_active(true);
}

Application& App() {
  return World::current().service<Application>();
}

// Long enough to read an address by.
constexpr float kAddressToastSeconds = 2.5f;

// The press is answered on the screen whatever the platform does with the address (a desktop may have
// nothing to open it with): the toast shows where it leads.
void Open(const std::string& address) {
  App().open_address(address);
  if (Toast* toast = Toast::instance()) toast->show(address, kAddressToastSeconds, true);
}

}  // namespace

const Register<SettingsManager> settings_manager_type("SettingsManager", [](auto& f) {
  f.field("vibrationOn", &SettingsManager::vibrationOn);
  f.field("vibrationOff", &SettingsManager::vibrationOff);
  f.field("soundOn", &SettingsManager::soundOn);
  f.field("soundOff", &SettingsManager::soundOff);
});

std::string SettingsManager::ANDROID_RATEUS_LINK() {
  return "market://details?id=" + App().package_id();
}

std::string SettingsManager::ANDROID_POLICY_LINK() {
  return App().privacy_policy();
}

void SettingsManager::on_first_frame() {
  UserPrefs& prefs = UserPrefs::Instance();
  Show(vibrationOn, vibrationOff, prefs.vibration());
  Show(soundOn, soundOff, prefs.isSound);
}

void SettingsManager::ToggleVibration() {
  Flip(vibrationOn, vibrationOff, UserPrefs::Instance().vibration());
}

void SettingsManager::ToggleSound() {
  // Whatever plays goes on playing; only later sounds are silenced.
  Flip(soundOn, soundOff, UserPrefs::Instance().isSound);
}

void SettingsManager::OnClickRateUs() {
  Open(ANDROID_RATEUS_LINK());
}

void SettingsManager::OnClickPrivacyPolicy() {
  Open(ANDROID_POLICY_LINK());
}

}  // namespace fh::game
