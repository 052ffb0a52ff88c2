#pragma once
// The player's profile, and the one way into the preference store for every part of the game.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/prefs.h"
#include "platform/scene.h"

namespace fh::game {

class UserPrefs : public Behaviour {
 public:
  /// The registered profile; made (on a new object "UserPrefs", loaded from the store) when there is none.
  static UserPrefs& Instance();

  bool isSound = false;
  int HarvesterEquipped = 0;

  // The profile's properties: plain access to the fields, no checks.
  bool& vibration() { return vibrationState; }
  int& Coins() { return coins; }
  int& Gems() { return gems; }
  int& LevelIndex() { return levelIndex; }
  int& AttemptNum() { return attemptNum; }

  /// The six profile fields from the store, or their first-launch defaults.
  void LoadPrefs();
  /// The six profile fields to the store.
  void SavePrefs();
  /// A checkpoint of progress: runs `changes` once (which may write keys of their own, as a purchase
  /// does), then saves what they wrote and the profile as one group, so that a game killed at any moment
  /// keeps the last checkpoint whole. Reads inside `changes` see their own writes.
  void Checkpoint(const std::function<void()>& changes);

  // Typed store access, straight through to the store (while a checkpoint's changes run, through what
  // they hold). A bool is an int entry: 1 is true, anything else false.
  int GetValue(std::string_view key, int fallback);
  float GetValue(std::string_view key, float fallback);
  std::string GetValue(std::string_view key, std::string_view fallback);
  std::string GetValue(std::string_view key, const char* fallback) {
    return GetValue(key, std::string_view(fallback));
  }
  bool GetValue(std::string_view key, bool fallback);
  void SetValue(std::string_view key, int value);
  void SetValue(std::string_view key, float value);
  static void SetValue(std::string_view key, std::string_view value);
  static void SetValue(std::string_view key, const char* value) { SetValue(key, std::string_view(value)); }
  void SetValue(std::string_view key, bool value);

 protected:
  void on_created() override;
  void on_first_frame() override;
  void on_app_pause(bool paused) override;
  void on_app_quit() override;

 private:
  static thread_local Ref<UserPrefs> instance;

  /// While a checkpoint's changes run: the keys they wrote, in the order first written, with the last
  /// value each was given. They reach the store when the changes are done.
  using Writes = std::vector<std::pair<std::string, PrefStore::Value>>;
  std::optional<Writes> held_;
  /// Keeps `value` for the checkpoint under way, if there is one.
  bool hold(std::string_view key, PrefStore::Value value);
  /// The value the checkpoint under way wrote to `key`, if it wrote one.
  const PrefStore::Value* held(std::string_view key) const;

  int levelIndex = 0;
  int attemptNum = 1;
  int coins = 0;
  int gems = 0;
  bool vibrationState = false;
};

/// "Level:<n>:Attempt:", n being the one-based level number; the key ends with the colon.
std::string AttemptKey(int levelNumber);

}  // namespace fh::game
