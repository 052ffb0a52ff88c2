#include "game/shop/shop_moves.h"

#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"

namespace fh::game {

void MoveHarvester(Behaviour& shop, Ref<Transform> target, bool lockMovement) {
  HarvesterController& controller = *HarvesterManager::Instance()->harvesterController;
  // The controller supplies the routine, but the shop runs it.
  shop.start_routine(controller.MoveHarvesterRoutine(target, lockMovement));
}

namespace {

bool Carried() {
  const HarvesterManager* current = HarvesterManager::Instance();
  return current && current->harvesterController->carried;
}

// The deck may be carrying the harvester, stand and all, to the next field, where the shop's exit view
// and out position lie only once it has arrived: the camera and the harvester leave together then,
// rather than the camera flying back to where the deck was and leaping on when the harvester comes out.
// The routine belongs to the shop, which outlives it.
Routine LeaveWhenSetDown(Behaviour& shop, Ref<Transform> camPos, Ref<Transform> harvestPos) {
  while (Carried()) co_await next_frame();
  GameplayCamera& camera = *GameplayCamera::Instance();
  camera.isCoroutineRunning = false;
  camera.MoveCamera(camPos);
  HarvesterManager::Instance()->harvesterController->isCoroutineRunning = false;
  MoveHarvester(shop, harvestPos, false);
}

}  // namespace

void LeaveShop(Behaviour& shop, Ref<Transform> camPos, Ref<Transform> harvestPos) {
  shop.start_routine(LeaveWhenSetDown(shop, camPos, harvestPos));
}

}  // namespace fh::game
