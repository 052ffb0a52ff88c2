#pragma once
// The level snapshot file, "CurrentLevelData" in the run's data folder. Saving only creates it, empty:
// nothing is written into it yet and nothing reads it back. No part of the game saves through it.

#include <vector>

#include "platform/scene.h"

namespace fh::game {

/// What a level snapshot would hold.
struct SavedData {
 private:
  std::vector<int> deActivatedObjects;

 public:
  int CollectedMaterialsCount = 0;
  std::vector<Ref<Transform>> collectedMaterials;
};

/// A fruit of a level and whether it is still standing.
struct FruitsData {
  Ref<Transform> transform;
  bool state = false;
};

class SaveSystem {
 public:
  SaveSystem() = delete;

  /// Creates "<data folder>/CurrentLevelData", emptying it if it exists; `savedData` is not written. A
  /// world without a data folder saves nothing (it would otherwise land in the working directory), and a
  /// file that cannot be created is logged as an error naming its path: nothing else depends on it. Only
  /// a regular file is replaced: a link, a folder, a device or a FIFO at the path is logged and kept.
  static void SaveGameStates(SavedData savedData);
};

}  // namespace fh::game
