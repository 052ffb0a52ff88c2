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
  if (held_) {
    changes();
    return;
  }
  // The changes (a payment, an upgrade, the next level, their events) are made once, here. The store
  // runs its group again on a fresh file when it finds the old one damaged, so all it is given is the
  // values the game now holds.
  held_.emplace();
  Writes writes;
  try {
    changes();
    writes = std::move(*held_);
  } catch (...) {
    held_.reset();
    throw;
  }
  held_.reset();
  PrefStore& store = world().prefs();
  store.write_together([&] {
    for (const auto& [key, value] : writes) {
      if (const auto* number = std::get_if<std::int32_t>(&value))
        store.set_int(key, *number);
      else if (const auto* real = std::get_if<float>(&value))
        store.set_float(key, *real);
      else
        store.set_text(key, std::get<std::string>(value));
    }
    SavePrefs();
  });
}

bool UserPrefs::hold(std::string_view key, PrefStore::Value value) {
  if (!held_) return false;
  for (auto& [heldKey, heldValue] : *held_)
    if (heldKey == key) {
      heldValue = std::move(value);
      return true;
    }
  held_->emplace_back(std::string(key), std::move(value));
  return true;
}

const PrefStore::Value* UserPrefs::held(std::string_view key) const {
  if (!held_) return nullptr;
  for (const auto& [heldKey, heldValue] : *held_)
    if (heldKey == key) return &heldValue;
  return nullptr;
}

namespace {

// A held write read as the store reads its row: a value of another kind gives the fallback.
template <class T>
T held_or(const PrefStore::Value& value, T fallback) {
  const T* same = std::get_if<T>(&value);
  return same ? *same : fallback;
}

}  // namespace

int UserPrefs::GetValue(std::string_view key, int fallback) {
  if (const PrefStore::Value* value = held(key)) return held_or<std::int32_t>(*value, fallback);
  return world().prefs().get_int(key, fallback);
}

float UserPrefs::GetValue(std::string_view key, float fallback) {
  if (const PrefStore::Value* value = held(key)) return held_or(*value, fallback);
  return world().prefs().get_float(key, fallback);
}

std::string UserPrefs::GetValue(std::string_view key, std::string_view fallback) {
  if (const PrefStore::Value* value = held(key)) return held_or(*value, std::string(fallback));
  return world().prefs().get_text(key, fallback);
}

bool UserPrefs::GetValue(std::string_view key, bool fallback) {
  return GetValue(key, fallback ? 1 : 0) == 1;
}

void UserPrefs::SetValue(std::string_view key, int value) {
  if (!hold(key, value)) world().prefs().set_int(key, value);
}

void UserPrefs::SetValue(std::string_view key, float value) {
  if (!hold(key, value)) world().prefs().set_float(key, value);
}

void UserPrefs::SetValue(std::string_view key, std::string_view value) {
  if (instance && instance->hold(key, std::string(value))) return;
  World::current().prefs().set_text(key, value);
}

void UserPrefs::SetValue(std::string_view key, bool value) {
  SetValue(key, value ? 1 : 0);
}

std::string AttemptKey(int levelNumber) {
  return "Level:" + std::to_string(levelNumber) + ":Attempt:";
}

}  // namespace fh::game
