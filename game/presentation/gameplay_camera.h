#pragma once
// The gameplay camera: sits at a fixed offset from the harvester during play, and flies to a fixed pose
// in 0.6 s for the shops.

#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class GameplayCamera : public Behaviour, public SingleInstance<GameplayCamera> {
 public:
  Ref<Transform> targetHarvester;
  /// Camera position relative to the harvester's.
  Vec3 offset{0.0f};
  Ref<Transform> ShopPosition;
  Ref<Transform> ShopOutPosition;
  Ref<Transform> upgradeInPosition;
  Ref<Transform> upgradeOutPosition;
  /// A camera move is running; the shops clear it before their exit move.
  bool isCoroutineRunning = false;
  Ref<Object> originalTransform;
  /// While true the camera follows `targetHarvester`.
  bool follow = false;
  Vec3 vel{0.0f};
  float speed = 1000.0f;
  float smoothTime = 0.1f;

  /// The 0.6 s move to `target`'s local pose, taken as a world pose, carried as far as the deck has ridden
  /// should it set off meanwhile; start it on this behaviour.
  Routine MoveCameraRoutine(Ref<Transform> target);
  void MoveCamera(Ref<Transform> target) { start_routine(MoveCameraRoutine(target)); }
  void SetTargetBack() { follow = true; }

 protected:
  void on_created() override;
  void on_late_frame() override;
};

}  // namespace fh::game
