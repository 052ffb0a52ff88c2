#pragma once
// A shop zone on the deck: driving the harvester's frame into it parks the harvester in the shop, swings
// the camera to the shop's view and opens the shop's screen as both arrive. The zone's tag says which
// shop: "upgradeShop" or "harvesterShop". Leaving the zone re-arms it.

#include "platform/scene.h"

namespace fh::game {

class Shop : public Behaviour {
 public:
  /// From the harvester's entry until any collider leaves the zone; further entries are ignored.
  bool isInShop = false;
  /// The pointer that guides a new player here, on the second level only.
  Ref<Object> tutorialPointer;

  /// Shows the pointer exactly when the profile is on the second level.
  void CheckTutorial();
  /// Open the screens; run as delayed calls, as the harvester and the camera arrive.
  void ActivateHarvesterShop();
  void ActivateUpgradeShop();

 protected:
  void on_first_frame() override;
  void on_trigger_enter(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
};

/// Seconds from entering a zone to its screen: the time the harvester and the camera take to arrive.
inline constexpr float kShopOpenDelay = 0.6f;

}  // namespace fh::game
