/*
 * Acts on what the harvester's trigger touches: the collection point starts a sale, a crop is cut,
 * a tree is hidden with an effect, and a reset marker puts the truck back at a fixed height. A cut
 * checks for room, counts the plant at once, leans it towards the hit point over some frames, then
 * hides it and spawns its item from the pool. The count on the screen therefore runs ahead of the
 * items on the stack.
 */
#include "game/harvester/harvester_collider.h"

#include <algorithm>
#include <cmath>

#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/saturating.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/hud.h"
#include "game/presentation/vibration_manager.h"
#include "game/services/analytics_events.h"
#include "platform/pool.h"
#include "platform/toast.h"

namespace fh::game {
namespace {

// Ties a plant's tag to the pool's name for the item that its cut yields.
struct Crop {
  std::string_view tag;
  std::string_view itemType;
};
// The carrot gives the dragon-fruit item, and the pumpkin's item is "Collected", not "Collection".
// Routines of a cut hold on to these names across frames: they live as long as the program.
constexpr Crop kCrops[] = {
    {"strawberry", "CollectionStrawberry Animated"},
    {"carrot", "CollectionDragonFruit Animated"},
    {"corn", "CollectionCorn Animated"},
    {"pumpkin", "CollectedPumpkin Animated"},
};

constexpr float kSwaySeconds = 0.3f;
constexpr float kLean = 0.1f;
constexpr float kGroundHeight = 5.12f;

// Strawberries and carrots share one burst; a name without a branch plays nothing.
void PlayBurst(std::string_view plantName, Vec3 position) {
  EffectsManager* effects = EffectsManager::Instance();
  if (!effects) return;
  if (plantName == "strawberry" || plantName == "carrot")
    effects->PlayStrayberryEffect(position);
  else if (plantName == "pumpkin")
    effects->PlayPumpkinEffect(position);
  else if (plantName == "corn")
    effects->PlayCornEffect(position);
}

// Null for a tag outside the table, which lets the trigger handler use the lookup itself as its
// test for a plant.
const Crop* CropOf(std::string_view plantTag) {
  for (const Crop& crop : kCrops)
    if (crop.tag == plantTag) return &crop;
  return nullptr;
}

}  // namespace

std::string_view ItemTypeOf(std::string_view plantTag) {
  const Crop* crop = CropOf(plantTag);
  return crop ? crop->itemType : std::string_view();
}

const Register<HarvesterCollider> harvester_collider_type("HarvesterCollider", [](auto& f) {
  f.required("hitPoint", &HarvesterCollider::hitPoint);
});

void HarvesterCollider::on_trigger_enter(Collider& other) {
  Object& obj = other.object();
  const std::string& tag = obj.tag();
  if (tag == "CollectionPoint") {
    HarvesterManager::Instance()->CollectionCenter->ClearMaterialStack();
  } else if (const Crop* crop = CropOf(tag)) {
    // A refused plant keeps its collider and stays standing, so a later touch can still cut it.
    if (FULL()) return;
    // Counted before the sway starts, so that another plant touched in the same frame already
    // meets the new count and cannot take the same last slot.
    PlantCollision(obj);
    start_routine(SwaySlowly(&obj, crop->itemType, crop->tag));
  } else if (tag == "Tree") {
    if (EffectsManager* effects = EffectsManager::Instance())
      effects->PlayTreeEffect(obj.transform().position() + Vec3(0.0f, 3.0f, 0.0f));
    obj.set_active(false);
  } else if (tag == "YReset") {
    Transform& truck = LevelManager::Instance()->currentLevel->truck->transform();
    const Vec3 p = truck.position();
    // Only the height is replaced; x and z keep the truck where it has driven.
    truck.set_position({p.x, kGroundHeight, p.z});
  }
}

bool HarvesterCollider::FULL() {
  CollectionStack& stack = *HarvesterManager::Instance()->CollectionCenter;
  // With 30 slots, index 28 leaves room for one more plant and index 29 is full.
  if (stack.CurrentIndex() < stack.Capacity() - 1) return false;
  // A sale under way has already emptied the count on the screen and ended this filling: the plant waits
  // for the first slot the load frees, without a word.
  if (stack.selling()) return true;
  GameManager& game = *GameManager::Instance();
  // The flag stays set until a sale clears it, so the event and the first level's pointer come
  // once per filling, while the toast below answers each refused plant.
  if (!game.isFull) {
    const int levelIndex = UserPrefs::Instance().LevelIndex();
    events::Design(events::LevelFill(LevelNumber(levelIndex)));
    game.isFull = true;
    if (levelIndex == 0) HarvesterManager::Instance()->ShowSellPointer();
  }
  if (Toast* toast = Toast::instance()) toast->show("FULL", 1.5f, false);
  return true;
}

void HarvesterCollider::PlantCollision(Object& obj) {
  CollectionStack& stack = *HarvesterManager::Instance()->CollectionCenter;
  stack.CurrentIndex() += 1;
  // The plant stays visible while it sways; with its sphere collider off, that collider cannot set
  // off a second cut.
  if (auto* collider = obj.get<SphereCollider>()) collider->set_enabled(false);
  HUD& hud = *HUD::Instance();
  // The index is one below the count: the first plant takes it from -1 to 0 and shows 1. With 30
  // slots, a count of 15 fills half the bar.
  const int count = stack.CurrentIndex() + 1;
  hud.IncreaseCollectionAmount(count);
  hud.IncreaseCollectionBar(static_cast<float>(count) / static_cast<float>(stack.Capacity()));
  if (VibrationManager* vibration = VibrationManager::Instance()) vibration->PlayHaptics(0.1f);
}

Routine HarvesterCollider::SwaySlowly(Ref<Object> other, std::string_view itemType,
                                      std::string_view plantName) {
  duration = kSwaySeconds;
  time = 0.0f;
  Vec3 dir = hitPoint->position() - other->transform().position();
  // The height of the lean direction is the plant's yaw in degrees, not a height difference.
  dir.y = other->transform().euler_angles().y;
  // A direction of almost no length gives no rotation to look along; the plant's own rotation then
  // stands in and the sway leaves it as it is.
  const Quat lean = dot(dir, dir) > 1e-12f ? look_rotation(dir, kWorldUp) : other->transform().rotation();
  while (time < duration) {
    multiplier = std::lerp(0.0f, 1.0f, std::clamp(time / duration, 0.0f, 1.0f));
    // Each step starts from the pose of the step before and turns a share of the angle still left:
    // none at time 0, 0.5 * 0.1 = 5% halfway, and below 10% to the end.
    other->transform().set_rotation(slerp(other->transform().rotation(), lean, multiplier * kLean));
    time += world().clock().delta();
    co_await next_frame();
    if (!other) co_return;  // the level went away under it
  }
  start_routine(DisablePlant(other, itemType, plantName));
}

Routine HarvesterCollider::DisablePlant(Ref<Object> plant, std::string_view itemType,
                                        std::string_view plantName) {
  co_await next_frame();
  // The level can be destroyed during the frame just waited, so the plant is tested again before
  // use.
  if (!plant) co_return;
  plant->set_active(false);
  const Vec3 position = plant->transform().position();
  PlayBurst(plantName, position);
  HarvesterManager& harvester = *HarvesterManager::Instance();
  // The item is enabled under the collected-items parent, where it pushes itself onto the stack
  // and jumps to the current slot.
  if (ObjectPool* pool = ObjectPool::instance())
    pool->spawn(itemType, position, harvester.CollectionCenter->GetRotation(),
                harvester.CollectedMaterialsParent.get());
}

}  // namespace fh::game
