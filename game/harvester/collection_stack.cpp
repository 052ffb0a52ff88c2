/*
 * Keeps the harvester's load and runs its sale. The count goes up when a plant is cut, while the
 * item joins the stack only when it is enabled later, so the two can differ for a few frames. A
 * sale pops items newest first and throws each to the collection point; a side routine per item
 * then parks it under the pool's root and empties the count.
 */
#include "game/harvester/collection_stack.h"

#include <algorithm>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/saturating.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/audio_player.h"
#include "game/presentation/hud.h"
#include "game/presentation/vibration_manager.h"
#include "game/services/analytics_events.h"
#include "platform/physics.h"
#include "platform/toast.h"
#include "platform/tween.h"

namespace fh::game {
namespace {

constexpr float kJumpPower = 100.0f;
constexpr float kSellJumpSeconds = 0.1f;
constexpr double kBetweenItems = 0.005;  // in practice: one item per frame
constexpr double kSettleSeconds = 0.15;

}  // namespace

// A friend of CollectionStack, so that the registration can name its private members.
struct CollectionStackFields {
  static void declare(Fields<CollectionStack>& f) {
    f.required("strawberryPositions", &CollectionStack::strawberryPositions);
    f.field("currentIndex", &CollectionStack::currentIndex);
  }
};

const Register<CollectionStack> collection_stack_type("CollectionStack", CollectionStackFields::declare);

void CollectionStack::on_first_frame() {
  // The level must exist by this component's first frame; the point read here serves each later
  // sale.
  collectionPoint = LevelManager::Instance()->currentLevel->collectionPoint;
}

const Transform* CollectionStack::CurrentSlot() const {
  if (strawberryPositions.empty()) return nullptr;
  // With 30 slots, an index of -1 gives slot 0 and an index of 30 gives slot 29.
  const std::size_t slot = static_cast<std::size_t>(std::clamp(currentIndex, 0, Capacity() - 1));
  return &strawberryPositions[slot]->transform();
}

Vec3 CollectionStack::GetPosition() const {
  const Transform* slot = CurrentSlot();
  return slot ? slot->local_position() : Vec3(0.0f);
}

Quat CollectionStack::GetRotation() const {
  const Transform* slot = CurrentSlot();
  return slot ? slot->rotation() : kIdentity;
}

void CollectionStack::ClearMaterialStack() {
  // The count stays at 0 or above until the first sold item is parked, so touching the point again
  // can get here mid-sale; the routine itself turns that call away.
  if (currentIndex >= 0) start_routine(MoveToCollectionPoint());
}

Routine CollectionStack::MoveToCollectionPoint() {
  LevelManager& levels = *LevelManager::Instance();
  UserPrefs& prefs = UserPrefs::Instance();
  const int levelIndex = prefs.LevelIndex();
  const float total = static_cast<float>(
      levels.farmCount[static_cast<std::size_t>(TemplateIndex(levelIndex, levels.gameData()->totalLevels))]);
  // A second run during a sale would add the items still stacked to the sold count again.
  if (isCoroutineRunning) co_return;

  GameManager::Instance()->isFull = false;
  // The bin's count reads 0 from now on: a "FULL" still up from the way here would contradict it.
  if (Toast* toast = Toast::instance(); toast && toast->showing() && toast->message() == "FULL")
    toast->hide();
  // The whole stack counts as sold before the first item moves: 20 sold earlier plus 30 now, of
  // 100, sends the level bar straight to 0.5.
  levels.collectionCount += static_cast<float>(CollectedMaterials.size());
  isCoroutineRunning = true;
  events::Design(events::LevelSell(LevelNumber(levelIndex)));
  if (levelIndex == 0) HarvesterManager::Instance()->HideSellPointer();
  HUD& hud = *HUD::Instance();
  start_routine(hud.ResetCollectionProgress());
  start_routine(hud.IncreaseLevelProgress(levels.collectionCount / total));

  while (!CollectedMaterials.empty()) {
    const Ref<Object> item = CollectedMaterials.top();
    CollectedMaterials.pop();
    if (!item) continue;
    if (auto* collider = item->get<SphereCollider>()) collider->set_enabled(false);
    // The jump's target is a local position, so the item must first become a sibling of the
    // collection point.
    item->transform().set_parent(collectionPoint->parent(), true);
    jump_local(item->transform(), collectionPoint->local_position(), kJumpPower, 1, kSellJumpSeconds);
    co_await wait_seconds(kBetweenItems);
    AudioPlayer::soundDelaySFX(AudioPlayer::SFX::COIN);
    if (VibrationManager* vibration = VibrationManager::Instance()) vibration->PlayLight();
    // Runs beside this loop, so its 0.15 s wait outlasts the item's 0.1 s jump without holding up
    // the next item.
    start_routine(SetParentBack(&item->transform()));
    if (HUD* display = HUD::Instance()) display->IncreaseCoins();
  }

  co_await wait_seconds(kSettleSeconds);
  if (HarvesterManager* harvester = HarvesterManager::Instance())
    move_local_axis(*harvester->CollectedMaterialsParent, 1, 0.0f, 1.0f);
  isCoroutineRunning = false;
  GameManager::Instance()->LevelCompleted(total);
}

Routine CollectionStack::SetParentBack(Ref<Transform> obj) {
  co_await wait_seconds(kSettleSeconds);
  if (obj) {
    obj->set_parent(References::Instance()->poolingSystem.get(), true);
    obj->object().set_active(false);
  }
  // Reset even if the item is gone, and by each item rather than the last, so the load has room
  // again soon after the sale starts.
  currentIndex = -1;
}

}  // namespace fh::game
