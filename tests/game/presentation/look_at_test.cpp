// LookAt: faces its target every frame, and stays as it is without one.

#include "game/presentation/look_at.h"

#include <gtest/gtest.h>

#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

TEST(LookAt, FacesTheTargetWithWorldUpAsUp) {
  World world;
  LookAt& look = world.create("Arrow").add<LookAt>();
  Transform& target = world.create("Target").transform();
  target.set_position({10, 0, 10});
  look.target = &target;
  world.step(test::kFrame);
  const Vec3 forward = look.transform().forward();
  EXPECT_NEAR(forward.x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(look.transform().up().y, 1.0f, 1e-5f);
}

TEST(LookAt, WithoutATargetOrWithADestroyedOneTheRotationStays) {
  for (const bool destroyed : {false, true}) {
    World world;
    LookAt& look = world.create("Arrow").add<LookAt>();
    look.transform().set_rotation(euler({0, 30, 0}));
    const Quat before = look.transform().rotation();
    if (destroyed) {
      Object& target = world.create("Target");
      target.transform().set_position({-5, 0, 1});
      look.target = &target.transform();
      world.destroy(target);
      world.step(test::kFrame);  // the destruction takes effect at the end of this frame
      look.transform().set_rotation(before);
    }
    world.step(test::kFrame);
    EXPECT_NEAR(std::abs(glm::dot(look.transform().rotation(), before)), 1.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace fh::game
