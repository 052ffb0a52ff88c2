#pragma once
// The hub of a harvester: every other part reaches the harvester's stack, collected items, upgrade data,
// body and sell pointer through the current one, `HarvesterManager::Instance()`.

#include <vector>

#include "game/harvester/collection_stack.h"
#include "game/harvester/harvester_controller.h"
#include "game/shop/harvester_upgrade_data.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class HarvesterManager : public Behaviour, public SingleInstance<HarvesterManager> {
 public:
  /// The current harvester; null when there is none.
  using SingleInstance<HarvesterManager>::Instance;
  /// Makes `current` the current harvester.
  static void Instance(HarvesterManager* current) { set_instance(current); }

  Ref<CollectionStack> CollectionCenter;
  Ref<HarvesterController> harvesterController;
  /// Parent of every collected item on this harvester.
  Ref<Transform> CollectedMaterialsParent;
  Ref<HarvesterUpgradeData> harvesterUpgradeData;
  /// The body's renderers.
  std::vector<Ref<MeshRenderer>> Meshes;
  /// The arrow that points at the collection point on the first level.
  Ref<Object> arrowPointer;

  /// Shows or hides the body; nothing else of the harvester changes.
  void ActivateMesh(bool state);
  /// Switches the body's box colliders.
  void ActivateColliders(bool state);
  void ShowSellPointer();
  void HideSellPointer();

 protected:
  void on_created() override;
  void on_enabled() override;

 private:
  friend struct HarvesterManagerFields;

  std::vector<Ref<BoxCollider>> boxColliders;
};

}  // namespace fh::game
