#include "game/presentation/gameplay_camera.h"

#include "game/flow/level_manager.h"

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
  // Should the deck set off during the flight (NEXT FIELD pressed as the harvester drives out of a stand),
  // the flight goes on in the deck's frame, as the harvester's move does, whose anchors catch up only once
  // it has arrived: the camera and the harvester arrive together, and following resumes without a leap.
  const auto ridden = [] {
    const LevelManager* levels = LevelManager::Instance();
    return levels ? levels->DeckRide() : Vec3(0.0f);
  };
  const Vec3 startPosition = transform().position() - ridden();
  const Quat startRotation = transform().rotation();
  constexpr float duration = 0.6f;
  // The pose's local values are used as world values: the stands live at the scene root.
  for (Over over(world().clock(), duration); over.running();) {
    const float t = over.share();
    transform().set_position_and_rotation(lerp(startPosition, target->local_position(), t) + ridden(),
                                          nlerp(startRotation, target->local_rotation(), t));
    over.advance();
    co_await next_frame();
  }
  transform().set_position_and_rotation(target->local_position() + ridden(), target->local_rotation());
  isCoroutineRunning = false;
}

}  // namespace fh::game
