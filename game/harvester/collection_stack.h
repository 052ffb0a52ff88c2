#pragma once
// The harvester's load: a fixed number of slots, the count of plants cut onto it, and the collected
// items that have arrived, most recent on top.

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

  /// The local position of the current slot.
  Vec3 GetPosition() const;
  /// The world rotation of the current slot.
  Quat GetRotation() const;

 protected:
  void on_first_frame() override;

 private:
  friend struct CollectionStackFields;

  std::vector<Ref<Object>> strawberryPositions;
  Ref<Transform> collectionPoint;
  int currentIndex = -1;
};

}  // namespace fh::game
