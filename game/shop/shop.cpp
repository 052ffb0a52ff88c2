#include "game/shop/shop.h"

#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/analytics_events.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/shop_manager.h"
#include "game/shop/upgrade_shop.h"
#include "platform/physics.h"

namespace fh::game {

const Register<Shop> shop_type("Shop", [](auto& f) {
  f.field("isInShop", &Shop::isInShop);
  f.field("tutorialPointer", &Shop::tutorialPointer);
});

void Shop::on_first_frame() {
  CheckTutorial();
}

void Shop::CheckTutorial() {
  tutorialPointer->set_active(UserPrefs::Instance().LevelIndex() == 1);
}

void Shop::on_trigger_enter(Collider& other) {
  if (!other.object().compare_tag("HarvesterFrame")) return;
  GameplayCamera& camera = *GameplayCamera::Instance();
  ShopManager& shops = *ShopManager::Instance();
  if (object().compare_tag("harvesterShop")) {
    if (isInShop) return;
    events::Design(events::ShopMenuEntered);
    HarvesterShop& shop = *shops.harvesterShop;
    shop.MoveTruck(shop.harvesterShopIn, true);
    camera.MoveCamera(camera.ShopPosition);
    invoke("ActivateHarvesterShop", &Shop::ActivateHarvesterShop, kShopOpenDelay);
  } else if (object().compare_tag("upgradeShop") && !isInShop) {
    events::Design(events::UpgradeMenuEntered);
    UpgradeShop& shop = *shops.upgradeShop;
    shop.MoveTruck(shop.upgradeShopIn, true);
    camera.MoveCamera(camera.upgradeInPosition);
    invoke("ActivateUpgradeShop", &Shop::ActivateUpgradeShop, kShopOpenDelay);
  } else {
    return;
  }
  isInShop = true;
  // The pointer has led the harvester here; left up, it would hang in front of the shop's close view.
  tutorialPointer->set_active(false);
  HUD::Instance()->LevelUI(false);
}

void Shop::on_trigger_exit(Collider& /*other*/) {
  // Any collider leaving re-arms the zone: after a harvester swap the parked harvester's frame never
  // reports leaving (it went with the old harvester), but the new one's cutter does as it drives out.
  isInShop = false;
  tutorialPointer->set_active(false);
}

void Shop::ActivateHarvesterShop() {
  UIManager::Instance()->ActivateHarvesterShopUi(true);
  HarvesterShop& shop = *HarvesterShop::Instance();
  // Set before SetAsSelected, which indexes the card to unhighlight by this field. With harvester
  // 2 equipped, card 2 is switched off, then on again, so it ends highlighted.
  shop.selectedHarvester = UserPrefs::Instance().HarvesterEquipped;
  shop.SetAsSelected(shop.shopTrucks[static_cast<std::size_t>(shop.selectedHarvester)]);
  // Prices and button pictures are refreshed at each opening, since the player's coins may have
  // changed since the last visit.
  shop.CheckBtnStates();
}

void Shop::ActivateUpgradeShop() {
  UIManager::Instance()->ActivateUpgradeShopUi(true);
}

}  // namespace fh::game
