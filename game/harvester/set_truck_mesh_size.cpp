/*
 * Sets the spike's width from the upgrade data each time the object is enabled; a size that
 * changes while it stays enabled is not picked up here until the next enabling.
 */
#include "game/harvester/set_truck_mesh_size.h"

namespace fh::game {

struct SetTruckMeshSizeFields {
  static void declare(Fields<SetTruckMeshSize>& f) {
    f.required("spikeTransform", &SetTruckMeshSize::spikeTransform);
    f.required("harvesterUpgradeData", &SetTruckMeshSize::harvesterUpgradeData);
  }
};

const Register<SetTruckMeshSize> set_truck_mesh_size_type("SetTruckMeshSize",
                                                          SetTruckMeshSizeFields::declare);

void SetTruckMeshSize::on_enabled() {
  spikeTransform->set_local_scale({harvesterUpgradeData->GetSpikeSize(), 1.0f, 1.0f});
}

}  // namespace fh::game
