#include "game/harvester/collection_stack.h"

#include "game/flow/level_manager.h"

namespace fh::game {

struct CollectionStackFields {
  static void declare(Fields<CollectionStack>& f) {
    f.field("strawberryPositions", &CollectionStack::strawberryPositions);
    f.field("currentIndex", &CollectionStack::currentIndex);
  }
};

const Register<CollectionStack> collection_stack_type("CollectionStack", CollectionStackFields::declare);

void CollectionStack::on_first_frame() {
  collectionPoint = LevelManager::Instance()->currentLevel->collectionPoint;
}

Vec3 CollectionStack::GetPosition() const {
  return strawberryPositions[static_cast<std::size_t>(currentIndex)]->transform().local_position();
}

Quat CollectionStack::GetRotation() const {
  return strawberryPositions[static_cast<std::size_t>(currentIndex)]->transform().rotation();
}

}  // namespace fh::game
