#pragma once
// The root of a level: names the deck, the field in play, the collection point and the water.

#include "platform/scene.h"

namespace fh::game {

class Level : public Behaviour {
 public:
  /// The deck beside the field; carries its own box collider.
  Ref<Object> DECK;
  /// The harvester in play; set when a harvester is created or equipped.
  Ref<Object> truck;
  /// Where the load is sold.
  Ref<Transform> collectionPoint;
  /// The field in play.
  Ref<Object> farmField;
  /// The next field, while the deck travels to it.
  Ref<Object> newFarmField;
  Ref<Transform> water;
};

}  // namespace fh::game
