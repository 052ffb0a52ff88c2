/*
 * Makes a harvester the current one when it is enabled and brings the HUD, the upgrade shop's
 * buttons and the gameplay camera into line with it. The HUD, shops, UI and camera are each
 * skipped when absent, while the fields registered as required are mostly used unchecked. The
 * remaining methods switch the body's renderers, its colliders and the sell arrow independently of
 * one another.
 */
#include "game/harvester/harvester_manager.h"

#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/presentation/look_at.h"
#include "game/shop/shop_manager.h"
#include "game/shop/upgrade_shop.h"

namespace fh::game {

// A named friend rather than a lambda at the registration, because boxColliders is private.
struct HarvesterManagerFields {
  static void declare(Fields<HarvesterManager>& f) {
    f.required("CollectionCenter", &HarvesterManager::CollectionCenter);
    f.required("harvesterController", &HarvesterManager::harvesterController);
    f.required("CollectedMaterialsParent", &HarvesterManager::CollectedMaterialsParent);
    f.required("harvesterUpgradeData", &HarvesterManager::harvesterUpgradeData);
    f.required("Meshes", &HarvesterManager::Meshes);
    f.required("boxColliders", &HarvesterManager::boxColliders);
    f.required("arrowPointer", &HarvesterManager::arrowPointer);
  }
};

const Register<HarvesterManager> harvester_manager_type("HarvesterManager", HarvesterManagerFields::declare);

void HarvesterManager::on_created() {
  claim_instance();
}

void HarvesterManager::on_enabled() {
  // The newest enabled harvester is the current one, even while the one it replaces still exists.
  take_instance();
  // The bin's label names this harvester's capacity from its first frame, not "0/0" until a first cut.
  if (HUD* hud = HUD::Instance(); hud && CollectionCenter)
    hud->IncreaseCollectionAmount(CollectionCenter->CurrentIndex() + 1);
  harvesterUpgradeData->GetUpgradeData();
  if (ShopManager* shops = ShopManager::Instance(); shops && shops->upgradeShop) {
    shops->upgradeShop->SetSpeedBtnState();
    shops->upgradeShop->SetSpikeBtnState();
  }

  // In the harvester shop the shop steers the camera itself.
  if (UIManager* ui = UIManager::Instance(); ui && ui->harvesterShopUI && ui->harvesterShopUI->active_self())
    return;
  if (GameplayCamera* camera = GameplayCamera::Instance()) {
    // Instance() is this harvester here, since take_instance() ran at the top of the method.
    camera->targetHarvester = &Instance()->transform();
    camera->follow = true;
  }
}

void HarvesterManager::ActivateMesh(bool state) {
  for (const Ref<MeshRenderer>& mesh : Meshes) mesh->set_enabled(state);
}

// HarvesterController's move into or out of a stand calls this with true once the harvester has
// reached its target.
void HarvesterManager::ActivateColliders(bool state) {
  for (const Ref<BoxCollider>& collider : boxColliders) collider->set_enabled(state);
}

void HarvesterManager::ShowSellPointer() {
  arrowPointer->set_active(true);
  // The collection point is read at each call, so call this again after currentLevel changes to
  // aim the arrow at the new one. A level manager with a current level must exist by then.
  arrowPointer->get<LookAt>()->target = LevelManager::Instance()->currentLevel->collectionPoint;
}

void HarvesterManager::HideSellPointer() {
  arrowPointer->set_active(false);
}

}  // namespace fh::game
