#pragma once
// Combines the still scenery below its object for static batching once it starts, so a field of plants
// costs a draw call per crop and square of ground instead of an instance per plant, and the squares out
// of view cost nothing. Cut plants simply drop out of the batch.

#include "platform/scene.h"

namespace fh::game {

class StaticBatchingOnEnable : public Behaviour {
 public:
  /// Combines this object and its descendants that are active and marked static, parents before
  /// children in child order, with this object as the batching root, in batches per material and per
  /// square of the ground.
  void UpdateBatching();

 protected:
  void on_first_frame() override;
};

}  // namespace fh::game
