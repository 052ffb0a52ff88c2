// The harvester rig: which harvester is current, what enabling one does to the camera and the upgrade
// bars, the body switches, the sell pointer and the spike's stored size.

#include "game/harvester/harvester_manager.h"

#include <gtest/gtest.h>

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/ui_manager.h"
#include "game/harvester/set_truck_mesh_size.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/look_at.h"
#include "game/shop/shop_data.h"
#include "game/shop/upgrade_shop.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// Builds a harvester from the shop catalogue but leaves it inactive, so a test can arrange things
// before enabling runs. The index must be a valid catalogue position; it is cast to unsigned
// without a check.
Object& spawn_inactive(World& world, int catalogueIndex) {
  const auto tpl = ShopData::Data()->harvestersData[static_cast<std::size_t>(catalogueIndex)].LoadHarvester();
  Spawn spawn;
  spawn.active = false;
  return world.instantiate(*tpl, spawn);
}

TEST(HarvesterManager, TheNewestEnabledHarvesterIsCurrentWhileTheOldOneStillExists) {
  auto world = test::started_game();
  HarvesterManager* first = HarvesterManager::Instance();
  ASSERT_NE(first, nullptr);

  // Created with its manager switched off: created, not yet enabled.
  Object& second = spawn_inactive(*world, 1);
  // The order matters: with the manager off first, activating the object creates it without
  // enabling it. The other way round, the second harvester would become current at once and
  // creation could not be told from enabling.
  second.get<HarvesterManager>()->set_enabled(false);
  second.set_active(true);
  EXPECT_EQ(HarvesterManager::Instance(), first) << "creation leaves a live current harvester alone";

  // Destruction takes effect in the next step, so the first harvester still exists when the second
  // is enabled and has to be replaced while alive.
  world->destroy(first->object());
  second.get<HarvesterManager>()->set_enabled(true);
  EXPECT_EQ(HarvesterManager::Instance(), second.get<HarvesterManager>()) << "before the old one has gone";
  // Now the first one really goes. Its removal must not clear the registration that the second has
  // taken over.
  world->step(test::kFrame);
  EXPECT_EQ(HarvesterManager::Instance(), second.get<HarvesterManager>());
}

TEST(HarvesterManager, EnablingPointsTheCameraUnlessTheHarvesterShopIsShown) {
  for (const bool shopShown : {false, true}) {
    SCOPED_TRACE(shopShown ? "harvester shop shown" : "harvester shop hidden");
    auto world = test::started_game();
    GameplayCamera& camera = *GameplayCamera::Instance();
    const Ref<Transform> before = camera.targetHarvester;
    // Follow mode, the bar and the buttons all start at values that enabling has to change, so a
    // check cannot pass on a leftover. The bar goes from 0.9 to the stored 0.3.
    camera.follow = false;
    UIManager::Instance()->ActivateHarvesterShopUi(shopShown);
    References::Instance()->speedFillBar->set_fill_amount(0.9f);
    // Preference keys start with the harvester's name; "Reaper" is the one at catalogue index 1,
    // which is spawned below.
    world->prefs().set_float("ReaperspeedFillBar", 0.3f);
    // The new harvester's speed track is full and its spike track not: the upgrade buttons say so.
    world->prefs().set_int("ReaperspeedIndex", 10);
    UpgradeShop& upgrades = *UpgradeShop::Instance();
    upgrades.upgradeSpeedBtn->interactable = true;
    upgrades.upgradeSpikeBtn->interactable = false;

    Object& second = spawn_inactive(*world, 1);
    // Activation is the step under test: it registers the harvester, binds its stored upgrades
    // and, if the shop is hidden, turns the camera to it.
    second.set_active(true);
    HarvesterManager* current = HarvesterManager::Instance();
    EXPECT_EQ(current, second.get<HarvesterManager>());
    EXPECT_FLOAT_EQ(References::Instance()->speedFillBar->fill_amount(), 0.3f) << "its upgrade data is bound";
    EXPECT_FALSE(upgrades.upgradeSpeedBtn->interactable) << "the upgrade buttons are refreshed for it";
    EXPECT_TRUE(upgrades.upgradeSpikeBtn->interactable);
    if (shopShown) {
      // With the shop open the camera keeps its old target, though the harvester itself has
      // changed.
      EXPECT_EQ(camera.targetHarvester.get(), before.get());
      EXPECT_FALSE(camera.follow);
    } else {
      EXPECT_EQ(camera.targetHarvester.get(), &current->transform());
      EXPECT_TRUE(camera.follow);
    }
  }
}

TEST(HarvesterManager, ActivateMeshSwitchesTheBodyOnlyAndActivateCollidersTheFrame) {
  auto world = test::started_game();
  HarvesterManager& harvester = *HarvesterManager::Instance();
  harvester.ActivateMesh(false);
  // The meshes are switched off as components while their harvester stays active, so the frame can
  // still collide and the manager keeps running.
  for (const auto& mesh : harvester.Meshes) EXPECT_FALSE(mesh->enabled());
  const auto* frame = harvester.transform().find("Frame")->object().get<BoxCollider>();
  EXPECT_TRUE(frame->enabled());
  EXPECT_TRUE(harvester.active_and_enabled());
  harvester.ActivateColliders(false);
  EXPECT_FALSE(frame->enabled());
  // Both switches are turned back on to show that neither leaves lasting state behind.
  harvester.ActivateMesh(true);
  harvester.ActivateColliders(true);
  for (const auto& mesh : harvester.Meshes) EXPECT_TRUE(mesh->enabled());
  EXPECT_TRUE(frame->enabled());
}

TEST(HarvesterManager, SellPointerShowsTurnedTowardTheCollectionPointAndHides) {
  auto world = test::started_game();
  HarvesterManager& harvester = *HarvesterManager::Instance();
  EXPECT_FALSE(harvester.arrowPointer->active_self());
  harvester.ShowSellPointer();
  // The second call must leave the arrow shown: it sets a state and does not toggle it.
  harvester.ShowSellPointer();
  EXPECT_TRUE(harvester.arrowPointer->active_self());
  const Transform& point = *LevelManager::Instance()->currentLevel->collectionPoint;
  EXPECT_EQ(harvester.arrowPointer->get<LookAt>()->target.get(), &point);

  // Moving the harvester changes the direction to the point, so the arrow passes only if it turns
  // again in the next frame.
  harvester.transform().translate({6, 0, 20});
  world->step(test::kFrame);
  const Transform& arrow = harvester.arrowPointer->transform();
  const Vec3 toward = glm::normalize(point.position() - arrow.position());
  // Both vectors have length 1, so their dot product is the cosine of the angle between them: 1
  // means the arrow points straight at the target.
  EXPECT_NEAR(glm::dot(arrow.forward(), toward), 1.0f, 1e-5f);

  harvester.HideSellPointer();
  EXPECT_FALSE(harvester.arrowPointer->active_self());
}

TEST(SetTruckMeshSize, SpikeTakesTheStoredSizeOnItsXAxisOnly) {
  // A stored 1.3 goes to x alone; y and z are expected at 1.
  auto world = test::started_game(test::store_with({{"HarvesterspikeSize", 1.3f}}));
  const Transform& spike = *HarvesterManager::Instance()->transform().find("Spike");
  EXPECT_EQ(spike.local_scale(), Vec3(1.3f, 1.0f, 1.0f));

  // A display model whose spike was scaled otherwise shows the same stored size once enabled.
  const auto model = ShopData::Data()->harvestersData[0].LoadMesh();
  Spawn inactive;
  inactive.active = false;
  Object& shown = world->instantiate(*model, inactive);
  // The scale is changed while the model is inactive, because enabling applies the stored size.
  // All three axes are overwritten: 3 becomes 1.3, 2 becomes 1 and 0.5 becomes 1, so the model's
  // own y and z do not survive.
  shown.transform().find("Spike")->set_local_scale({3.0f, 2.0f, 0.5f});
  shown.set_active(true);
  EXPECT_EQ(shown.transform().find("Spike")->local_scale(), Vec3(1.3f, 1.0f, 1.0f));
}

TEST(CollectionStack, CapacityIsTheSlotCountAndSlotsGiveTheItemPose) {
  auto world = test::started_game();
  CollectionStack& stack = *HarvesterManager::Instance()->CollectionCenter;
  EXPECT_EQ(stack.Capacity(), 20);
  EXPECT_EQ(stack.CurrentIndex(), -1);
  // Index 6 is the seventh slot; slot objects are named from 0, so name and index agree.
  stack.CurrentIndex() = 6;
  const Transform& slot = *HarvesterManager::Instance()->transform().find("Slots/Slot 6");
  // The item pose mixes spaces: a local position, but a world rotation.
  EXPECT_EQ(stack.GetPosition(), slot.local_position());
  EXPECT_EQ(stack.GetRotation(), slot.rotation());
}

}  // namespace
}  // namespace fh::game
