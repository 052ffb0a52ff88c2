#pragma once
// How many level templates the game has.

#include "platform/scene.h"

namespace fh::game {

class GameData : public DataAsset {
 public:
  /// Level templates are "Levels/0" to "Levels/<totalLevels - 1>".
  int totalLevels = 0;

  /// The asset at "ScriptableData/GameData", loaded on first use and kept for the run.
  static GameData* Data();

 private:
  static thread_local Ref<GameData> data;
};

}  // namespace fh::game
