/*
 * Keeps the player's profile in memory and copies it to and from the preference store. Instance()
 * hands out the registered object, or makes and loads one. A changed field reaches the store only
 * when SavePrefs runs, directly or through a pause, a quit or Checkpoint. The typed accessors
 * bypass the fields and work on the store itself.
 */
#include "game/flow/user_prefs.h"

namespace fh::game {

thread_local Ref<UserPrefs> UserPrefs::instance;

const Register<UserPrefs> user_prefs_type("UserPrefs");

UserPrefs& UserPrefs::Instance() {
  if (!instance) {
    Object& holder = World::current().create("UserPrefs");
    instance = &holder.add<UserPrefs>();
    // Loaded here because the caller uses the profile right away, before on_first_frame can run.
    instance->LoadPrefs();
  }
  return *instance;
}

void UserPrefs::on_created() {
  // The first object keeps the place; one created later does not replace it.
  if (!instance) instance = this;
  // The profile outlives scene reloads: a restart keeps the balances in memory.
  object().keep_on_load();
}

void UserPrefs::on_first_frame() {
  // Loads the registered profile, which may be another object than this one.
  Instance().LoadPrefs();
}

void UserPrefs::on_app_pause(bool) {
  SavePrefs();
}

void UserPrefs::on_app_quit() {
  SavePrefs();
}

void UserPrefs::LoadPrefs() {
  levelIndex = GetValue("levelIndex", 0);
  coins = GetValue("coins", 0);
  gems = GetValue("gems", 0);
  HarvesterEquipped = GetValue("equippedHarvester", 0);
  vibrationState = GetValue("vibration", true);
  isSound = GetValue("SOUND", true);
}

void UserPrefs::SavePrefs() {
  // One transaction: a save cut short leaves the last whole profile, never half of this one.
  world().prefs().write_together([this] {
    SetValue("levelIndex", levelIndex);
    SetValue("coins", coins);
    SetValue("gems", gems);
    SetValue("equippedHarvester", HarvesterEquipped);
    SetValue("vibration", vibrationState);
    SetValue("SOUND", isSound);
  });
}

void UserPrefs::Checkpoint(const std::function<void()>& changes) {
  world().prefs().write_together([&] {
    // Runs first, so that any balance it changes is part of the same save.
    changes();
    SavePrefs();
  });
}

int UserPrefs::GetValue(std::string_view key, int fallback) {
  return world().prefs().get_int(key, fallback);
}

float UserPrefs::GetValue(std::string_view key, float fallback) {
  return world().prefs().get_float(key, fallback);
}

std::string UserPrefs::GetValue(std::string_view key, std::string_view fallback) {
  return world().prefs().get_text(key, fallback);
}

bool UserPrefs::GetValue(std::string_view key, bool fallback) {
  return world().prefs().get_int(key, fallback ? 1 : 0) == 1;
}

void UserPrefs::SetValue(std::string_view key, int value) {
  world().prefs().set_int(key, value);
}

void UserPrefs::SetValue(std::string_view key, float value) {
  world().prefs().set_float(key, value);
}

void UserPrefs::SetValue(std::string_view key, std::string_view value) {
  // Static, so it has no object to ask for its world and uses the current one.
  World::current().prefs().set_text(key, value);
}

void UserPrefs::SetValue(std::string_view key, bool value) {
  world().prefs().set_int(key, value ? 1 : 0);
}

std::string AttemptKey(int levelNumber) {
  return "Level:" + std::to_string(levelNumber) + ":Attempt:";
}

}  // namespace fh::game
