#include "game/harvester/animate_materials.h"

#include "game/harvester/harvester_manager.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace fh::game {
namespace {

// The bin, in the local units of the harvester's collected-items parent.
constexpr int kBinMinX = -130, kBinMaxX = 110;
constexpr int kBinMinZ = -400, kBinMaxZ = -100;
constexpr int kBinMinY = 180, kBinMaxY = 250;
constexpr float kSettleSeconds = 0.2f;

}  // namespace

const Register<AnimateMaterials> animate_materials_type("AnimateMaterials");

void AnimateMaterials::on_first_frame() {
  // Items and the harvester's body must not push each other about.
  world().service<Physics>().ignore_layer_collision(0, 9);
}

void AnimateMaterials::on_enabled() {
  // The pool enables an item once a harvester has cut it; a template that enables one where there is no
  // harvester (a broken set: an item in a field's place) leaves it where it stands.
  HarvesterManager* harvester = HarvesterManager::Instance();
  if (!harvester || !harvester->CollectionCenter) {
    log::error(object().path() + ": an item enabled with no harvester to take it stays where it is");
    return;
  }
  CollectionStack& stack = *harvester->CollectionCenter;
  stack.CollectedMaterials.push(&object());
  const Vec3 slot = stack.GetPosition();
  const Ref<AnimateMaterials> self(this);
  jump_local(transform(), slot + Vec3(0.0f, 3.0f, 0.0f), 100.0f, 1, 1.0f).on_complete([self] {
    if (self) self->Land();
  });
}

void AnimateMaterials::Land() {
  RigidBody& body = object().add<RigidBody>();
  body.mass = 100.0f;
  rb = &body;
  if (auto* collider = object().get<SphereCollider>()) collider->set_enabled(true);
  invoke("DisableRigidBody", &AnimateMaterials::DisableRigidBody, kSettleSeconds);
}

void AnimateMaterials::DisableRigidBody() {
  if (rb) world().destroy(*rb);
  Random& random = world().random();
  Transform& t = transform();
  // Read before any of the new tweens moves the item.
  const Vec3 at = t.local_position();
  move_local_axis(t, 1, static_cast<float>(random.range(kBinMinY, kBinMaxY)), kSettleSeconds);
  if (at.x > kBinMaxX || at.x < kBinMinX)
    move_local_axis(t, 0, static_cast<float>(random.range(kBinMinX, kBinMaxX)), kSettleSeconds);
  if (at.z > kBinMaxZ || at.z < kBinMinZ)
    move_local_axis(t, 2, static_cast<float>(random.range(kBinMinZ, kBinMaxZ)), kSettleSeconds);
}

}  // namespace fh::game
