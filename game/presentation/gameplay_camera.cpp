#include "game/presentation/gameplay_camera.h"

namespace fh::game {

const Register<GameplayCamera> gameplay_camera_type("GameplayCamera", [](auto& f) {
  f.field("targetHarvester", &GameplayCamera::targetHarvester);
  f.field("offset", &GameplayCamera::offset);
  f.required("ShopPosition", &GameplayCamera::ShopPosition);
  f.required("ShopOutPosition", &GameplayCamera::ShopOutPosition);
  f.required("upgradeInPosition", &GameplayCamera::upgradeInPosition);
  f.required("upgradeOutPosition", &GameplayCamera::upgradeOutPosition);
  f.field("originalTransform", &GameplayCamera::originalTransform);
  f.field("follow", &GameplayCamera::follow);
  f.field("speed", &GameplayCamera::speed);
  f.field("smoothTime", &GameplayCamera::smoothTime);
});

void GameplayCamera::on_created() {
  claim_instance();
}

void GameplayCamera::on_late_frame() {
  // No lag and no turning: the harvester stays at the same spot of the screen.
  if (follow && targetHarvester) transform().set_position(targetHarvester->position() + offset);
}

Routine GameplayCamera::MoveCameraRoutine(Ref<Transform> target) {
  if (isCoroutineRunning) co_return;
  follow = false;
  isCoroutineRunning = true;
  const Vec3 startPosition = transform().position();
  const Quat startRotation = transform().rotation();
  constexpr float duration = 0.6f;
  // The pose's local values are used as world values: the stands live at the scene root.
  for (Over over(world().clock(), duration); over.running();) {
    const float t = over.share();
    transform().set_position_and_rotation(lerp(startPosition, target->local_position(), t),
                                          nlerp(startRotation, target->local_rotation(), t));
    over.advance();
    co_await next_frame();
  }
  transform().set_position_and_rotation(target->local_position(), target->local_rotation());
  isCoroutineRunning = false;
}

}  // namespace fh::game
