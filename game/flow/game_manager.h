#pragma once
// Level completion: the check after every sale, the completion sequence and the win canvas; also the
// scene reload and the frame rate.

#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class GameManager : public Behaviour, public SingleInstance<GameManager> {
 public:
  /// Set once this manager is destroyed (scene reload or the end of the game).
  bool applicationIsQuitting = false;
  /// The stack has been reported full since the last sale.
  bool isFull = false;
  /// The level in play has been completed; cleared when the next level starts. A further sale on a
  /// completed level must not complete it (and advance the profile) once more.
  bool isLevelComplete = false;

  /// Completes the level when the sold count has reached `farmedCount`, the level's target.
  void LevelCompleted(float farmedCount);
  /// Shows the win canvas; called by name two seconds after a completion.
  void ShowWinCanvas();
  /// Reloads the game scene; the profile and the objects kept on load stay.
  void Restart();

 protected:
  void on_created() override;
  void on_destroyed() override;
};

}  // namespace fh::game
