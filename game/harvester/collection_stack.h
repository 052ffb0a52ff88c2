#pragma once
// The harvester's load: a fixed number of slots, the count of plants cut onto it, the collected items
// that have arrived (most recent on top), and the sale of them at the collection point.

#include <stack>
#include <vector>

#include "platform/scene.h"

namespace fh::game {

class CollectionStack : public Behaviour {
 public:
  /// The items that have arrived on the harvester, most recent on top.
  std::stack<Ref<Object>> CollectedMaterials;

  /// The number of slots.
  int Capacity() const { return static_cast<int>(strawberryPositions.size()); }
  /// The slot of the last counted item; -1 when empty. The count on the harvester is this + 1.
  int& CurrentIndex() { return currentIndex; }
  bool selling() const { return isCoroutineRunning; }

  /// The local position of the current slot. With nothing counted (a plant cut just before a sale
  /// emptied the stack) the first slot stands in.
  Vec3 GetPosition() const;
  /// The world rotation of the current slot, the first one standing in as above.
  Quat GetRotation() const;
  /// Starts the sale when anything is counted on the stack.
  void ClearMaterialStack();

 protected:
  void on_first_frame() override;

 private:
  friend struct CollectionStackFields;
  Routine MoveToCollectionPoint();
  Routine SetParentBack(Ref<Transform> obj);
  const Transform* CurrentSlot() const;

  std::vector<Ref<Object>> strawberryPositions;
  Ref<Transform> collectionPoint;
  int currentIndex = -1;
  bool isCoroutineRunning = false;
};

}  // namespace fh::game
