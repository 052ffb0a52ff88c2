#pragma once
// The upgrade shop's screen: a speed and a spike upgrade for 100 coins each, ten per track and harvester,
// and the way back out to the field.

#include "platform/scene.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace fh::game {

class UpgradeShop : public Behaviour, public SingleInstance<UpgradeShop> {
 public:
  /// Where the harvester parks inside the shop, and where it drives to on leaving; both travel with the
  /// deck from field to field.
  Ref<Transform> upgradeShopIn;
  Ref<Transform> upgradeShopOut;
  Ref<Button> upgradeSpeedBtn;
  Ref<Button> upgradeSpikeBtn;

  /// Price of one upgrade on either track, in coins.
  static constexpr int kUpgradePrice = 100;
  /// Upgrades a track sells per harvester.
  static constexpr int kUpgradesPerTrack = 10;

  void OnClickSpeedUpgrade();
  void OnClickSpikeUpgrade();
  void OnClickBackUpgradeShop() { ExitUpgradeShop(); }
  /// Hides the screen, shows the level panel and drives the harvester out; the player has it back on
  /// arrival.
  void ExitUpgradeShop();
  void ResetCamera(Ref<Transform> CamPos, Ref<Transform> HarvestPos);
  void MoveTruck(Ref<Transform> target, bool lockMovement);
  /// A track's button can be pressed while the current harvester has fewer than ten of its upgrades;
  /// the coins are checked on the press, so a short player is told rather than shut out.
  void SetSpeedBtnState();
  void SetSpikeBtnState();
  void GetUpgradeBtnStates();

 protected:
  void on_created() override;
  void on_first_frame() override;
};

}  // namespace fh::game
