/*
 * Starts the harvester's glides for the shops; leaving is the same glide with the lock off, begun
 * after the camera's.
 */
#include "game/shop/shop_moves.h"

#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"

namespace fh::game {

void MoveHarvester(Behaviour& shop, Ref<Transform> target, bool lockMovement) {
  HarvesterController& controller = *HarvesterManager::Instance()->harvesterController;
  // The controller supplies the routine, but the shop runs it.
  shop.start_routine(controller.MoveHarvesterRoutine(target, lockMovement));
}

void LeaveShop(Behaviour& shop, Ref<Transform> camPos, Ref<Transform> harvestPos) {
  GameplayCamera& camera = *GameplayCamera::Instance();
  camera.isCoroutineRunning = false;
  camera.MoveCamera(camPos);
  HarvesterManager::Instance()->harvesterController->isCoroutineRunning = false;
  MoveHarvester(shop, harvestPos, false);
}

}  // namespace fh::game
