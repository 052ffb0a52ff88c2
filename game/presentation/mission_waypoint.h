#pragma once
// A marker on the screen over a place in the world, pinned to the screen's edges when the place is off
// screen or behind, with its distance beside it.

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {

class MissionWaypoint : public Behaviour {
 public:
  /// The marker; its pivot is put on the target's screen point each frame.
  Ref<Image> img;
  Ref<Transform> target;
  /// "<whole metres>m" from this behaviour's object to the target.
  Ref<Label> meter;
  /// Added to the target's position before it is projected, in world units (to float above it).
  Vec3 offset{0.0f};

 protected:
  void on_frame() override;
};

}  // namespace fh::game
