#include "game/flow/game_manager.h"

#include "game/flow/level_manager.h"
#include "game/flow/saturating.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/presentation/effects_manager.h"
#include "game/services/analytics_events.h"
#include "platform/analytics.h"
#include "platform/physics.h"

namespace fh::game {

const Register<GameManager> game_manager_type("GameManager");

void GameManager::on_created() {
  claim_instance();
  world().clock().set_target_frame_rate(60);
}

void GameManager::on_destroyed() {
  applicationIsQuitting = true;
}

void GameManager::LevelCompleted(float farmedCount) {
  LevelManager& levels = *LevelManager::Instance();
  if (levels.collectionCount < farmedCount) return;
  if (isLevelComplete) return;
  isLevelComplete = true;

  UserPrefs& prefs = UserPrefs::Instance();
  const int i = prefs.LevelIndex();
  const int n = LevelNumber(i);
  if (EffectsManager* effects = EffectsManager::Instance()) effects->PlayConfetti();
  if (levels.currentLevel && levels.currentLevel->DECK)
    if (auto* deckCollider = levels.currentLevel->DECK->get<BoxCollider>()) deckCollider->set_enabled(true);

  const std::string attemptKey = AttemptKey(n);
  const int b = prefs.GetValue(attemptKey, 1);
  // A completed level is a checkpoint: the attempt count and the next level reach the store together.
  prefs.Checkpoint([&] {
    prefs.SetValue(attemptKey, SaturatingAdd(prefs.AttemptNum(), -1));
    prefs.LevelIndex() = SaturatingAdd(prefs.LevelIndex(), 1);
  });
  // The services hear of the completion once the store holds it: a game killed before then plays the
  // level again and reports it once, never once for the lost checkpoint and again for the replay.
  world().service<PublisherAnalytics>().level_completed(n, SaturatingAdd(b, -1));
  events::Design(events::LevelCompleted(n));
  invoke("ShowWinCanvas", &GameManager::ShowWinCanvas, 2.0f);
}

void GameManager::ShowWinCanvas() {
  UIManager::Instance()->ShowWinCanvas(true);
}

void GameManager::Restart() {
  world().load_scene();
}

}  // namespace fh::game
