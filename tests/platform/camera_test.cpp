// The camera's world-to-screen projection and the main camera, as the game's screen markers use them.

#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/scene.h"

namespace fh {
namespace {

struct View {
  World world;
  Camera* camera = nullptr;
  View() {
    world.service<Screen>().set_size(100, 200);
    camera = &world.create("Eye").add<Camera>();
    camera->field_of_view = 90.0f;
  }
};

TEST(Camera, ProjectsWorldPointsToScreenPixelsFromTheBottomLeft) {
  struct Case {
    Vec3 point;
    float x, y, depth;
  };
  // Field of view 90 degrees on a 100 x 200 screen: at 10 units ahead the screen's half height is 10
  // units, its half width 5.
  const Case cases[] = {
      {{0, 0, 10}, 50, 100, 10},   // straight ahead: the middle
      {{5, 0, 10}, 100, 100, 10},  // the right edge
      {{0, -10, 10}, 50, 0, 10},   // the bottom edge
      {{-2.5f, 5, 20}, 37.5f, 125, 20},
  };
  View view;
  for (const Case& c : cases) {
    const Vec3 screen = view.camera->world_to_screen(c.point);
    EXPECT_NEAR(screen.x, c.x, 1e-3f);
    EXPECT_NEAR(screen.y, c.y, 1e-3f);
    EXPECT_NEAR(screen.z, c.depth, 1e-3f);
  }
  EXPECT_LT(view.camera->world_to_screen({0, 0, -5}).z, 0.0f) << "behind the camera";
}

TEST(Camera, FollowsTheCamerasPoseAndTheScreensSize) {
  View view;
  view.camera->transform().set_position_and_rotation({100, 0, 0}, euler({0, 90, 0}));  // looking along +x
  const Vec3 ahead = view.camera->world_to_screen({110, 0, 0});
  EXPECT_NEAR(ahead.x, 50.0f, 1e-3f);
  EXPECT_NEAR(ahead.z, 10.0f, 1e-3f);
  view.world.service<Screen>().set_size(400, 200);
  EXPECT_NEAR(view.camera->world_to_screen({110, 0, 0}).x, 200.0f, 1e-3f);
  view.world.service<Screen>().set_size(0, 0);  // a minimised window keeps the last size
  EXPECT_EQ(view.world.service<Screen>().width(), 400);
}

TEST(Camera, TheMainCameraIsTheActiveOneWithTheHighestDepth) {
  World world;
  EXPECT_EQ(Camera::main(world), nullptr);
  Camera& low = world.create("Low").add<Camera>();
  Camera& high = world.create("High").add<Camera>();
  high.depth = 2;
  EXPECT_EQ(Camera::main(world), &high);
  high.object().set_active(false);
  EXPECT_EQ(Camera::main(world), &low);
  low.set_enabled(false);
  EXPECT_EQ(Camera::main(world), nullptr);
}

}  // namespace
}  // namespace fh
