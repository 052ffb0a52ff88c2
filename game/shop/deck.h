#pragma once
// The deck beside each field: it carries the two shop zones, and keeps them shut while it travels.

#include "platform/scene.h"

namespace fh::game {

class DECK : public Behaviour {
 public:
  /// The zones, each an object with a trigger box and a `Shop`.
  Ref<Object> upgradeShop;
  Ref<Object> harvesterShop;

  /// Switches the upgrade zone's box, then the harvester zone's: off while the deck rides to the next
  /// field, on again when it has arrived.
  void toggleColliders(bool state);
};

}  // namespace fh::game
