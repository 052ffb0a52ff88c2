#include "game/shop/upgrade_shop.h"

#include <string_view>

#include "game/flow/saturating.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/audio_player.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/analytics_events.h"
#include "game/shop/shop_moves.h"
#include "game/shop/shop_toast.h"

namespace fh::game {
namespace {

// The first refresh waits until the harvester of the first level has bound its upgrade data.
constexpr float kFirstRefreshDelay = 1.0f;

HarvesterUpgradeData& CurrentUpgrades() {
  return *HarvesterManager::Instance()->harvesterUpgradeData;
}

// The first steps of a purchase on either track: the click is reported whatever follows, then the price
// is taken if the player has it.
bool TakePayment(std::string_view clickEvent) {
  events::Design(clickEvent);
  int& coins = UserPrefs::Instance().Coins();
  if (coins < UpgradeShop::kUpgradePrice) {
    ShopToast("Insufficient Coins");
    return false;
  }
  coins = SaturatingAdd(coins, -UpgradeShop::kUpgradePrice);
  return true;
}

// The last steps of a purchase before its save: the balance, the track's effect and the sound.
void Celebrate(void (EffectsManager::*effect)()) {
  HUD::Instance()->UpdateCurrency();
  (EffectsManager::Instance()->*effect)();
  AudioPlayer::soundSFX(AudioPlayer::SFX::BUY_SOUND);
}

}  // namespace

const Register<UpgradeShop> upgrade_shop_type("UpgradeShop", [](auto& f) {
  f.required("upgradeShopIn", &UpgradeShop::upgradeShopIn);
  f.required("upgradeShopOut", &UpgradeShop::upgradeShopOut);
  f.required("upgradeSpeedBtn", &UpgradeShop::upgradeSpeedBtn);
  f.required("upgradeSpikeBtn", &UpgradeShop::upgradeSpikeBtn);
});

void UpgradeShop::on_created() {
  // The shops take the registration whether or not one is registered already.
  take_instance();
}

void UpgradeShop::on_first_frame() {
  invoke("SetSpikeBtnState", &UpgradeShop::SetSpikeBtnState, kFirstRefreshDelay);
  invoke("SetSpeedBtnState", &UpgradeShop::SetSpeedBtnState, kFirstRefreshDelay);
}

void UpgradeShop::SetSpeedBtnState() {
  // A scene whose level could not be built has no harvester: its buttons stay as they are.
  if (!HarvesterManager::Instance()) return;
  upgradeSpeedBtn->interactable = CurrentUpgrades().GetSpeedUpgradeIndex() < kUpgradesPerTrack;
}

void UpgradeShop::SetSpikeBtnState() {
  if (!HarvesterManager::Instance()) return;
  upgradeSpikeBtn->interactable = CurrentUpgrades().GetSpikeUpgradeIndex() < kUpgradesPerTrack;
}

void UpgradeShop::GetUpgradeBtnStates() {
  SetSpeedBtnState();
  SetSpikeBtnState();
}

void UpgradeShop::OnClickSpeedUpgrade() {
  if (!TakePayment(events::SpeedUpgradeClick)) return;
  // A purchase is a checkpoint: the upgrade and the coins it cost reach the store together.
  UserPrefs::Instance().Checkpoint([this] {
    ShopToast("Speed Upgraded!");
    CurrentUpgrades().SetSpeed();
    // The harvester drives at the new speeds at once, not from the next level on.
    HarvesterManager::Instance()->harvesterController->GetSpeed();
    SetSpeedBtnState();
    Celebrate(&EffectsManager::PlaySpeedUpgradeEffect);
  });
  // The claim is told once the store holds the purchase: a game killed before then has neither, and a
  // purchase made again after the relaunch is counted once, as the profile holds it.
  events::Design(events::SpeedUpgradeClaim);
}

void UpgradeShop::OnClickSpikeUpgrade() {
  if (!TakePayment(events::SpikeUpgradeClick)) return;
  UserPrefs::Instance().Checkpoint([this] {
    ShopToast("Spike Upgraded!");
    CurrentUpgrades().SetSpikeSize();
    HarvesterManager::Instance()->harvesterController->GetSpikeSize();
    SetSpikeBtnState();
    Celebrate(&EffectsManager::PlaySpikeUpgradeEffect);
  });
  events::Design(events::SpikeUpgradeClaimed);
}

void UpgradeShop::ExitUpgradeShop() {
  ResetCamera(GameplayCamera::Instance()->upgradeOutPosition, upgradeShopOut);
  UIManager::Instance()->ActivateUpgradeShopUi(false);
  HUD::Instance()->LevelUI(true);
}

void UpgradeShop::ResetCamera(Ref<Transform> CamPos, Ref<Transform> HarvestPos) {
  LeaveShop(*this, CamPos, HarvestPos);
}

void UpgradeShop::MoveTruck(Ref<Transform> target, bool lockMovement) {
  MoveHarvester(*this, target, lockMovement);
}

}  // namespace fh::game
