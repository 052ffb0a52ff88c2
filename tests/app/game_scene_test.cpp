// The shipped assets: every file loads, and the game scene puts its camera where the game expects.

#include <gtest/gtest.h>

#include "platform/scene.h"

namespace fh {
namespace {

TEST(ShippedAssets, EveryFileLoads) {
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  const std::vector<std::string> none;
  EXPECT_EQ(world.resources().check_all(), none);
}

TEST(ShippedAssets, GameSceneCameraLooksDownOnTheField) {
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  const auto game = world.resources().load_template("Scenes/Game");
  ASSERT_TRUE(game);
  Object& root = world.instantiate(*game);
  EXPECT_EQ(root.name(), "Game");

  const Transform* camera = root.transform().find("Main Camera");
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->object().components().empty());
  const Vec3 position = camera->position();
  EXPECT_FLOAT_EQ(position.x, 0.0f);
  EXPECT_FLOAT_EQ(position.y, 20.0f);
  EXPECT_FLOAT_EQ(position.z, -15.0f);
  const Vec3 angles = camera->euler_angles();
  EXPECT_NEAR(angles.x, 45.0f, 1e-3f);
  EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
  EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace fh
