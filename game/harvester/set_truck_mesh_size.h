#pragma once
// Shows the upgraded spike on any harvester model: the spike's local x scale is the stored spike size.

#include "game/shop/harvester_upgrade_data.h"
#include "platform/scene.h"

namespace fh::game {

class SetTruckMeshSize : public Behaviour {
 protected:
  void on_enabled() override;

 private:
  friend struct SetTruckMeshSizeFields;
  Ref<Transform> spikeTransform;
  Ref<HarvesterUpgradeData> harvesterUpgradeData;
};

}  // namespace fh::game
