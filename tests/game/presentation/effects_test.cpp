// The effects manager on the real engine: scene effects played where they stand (the tree effect moved
// first), crop and spawn bursts made from their templates and gone a second later, and registration.

#include <gtest/gtest.h>

#include "game/flow/level_manager.h"
#include "game/presentation/effects_manager.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

// The "Effects" object as the game scene carries it (below the scene's root, so references start with
// "Effects/").
constexpr const char* kEffects = R"({
  "name": "Game",
  "children": [{
    "name": "Effects",
    "components": [
      {"type": "EffectsManager", "fields": {
        "strawberryEffect": "Effects/StrawberryBurst",
        "pumpkinEffect": "Effects/PumpkinBurst",
        "cornEffect": "Effects/CornBurst",
        "SpawnEffect": "Effects/Spawn",
        "speedUpgradeEffect": "Effects/Speed Upgrade Effect",
        "spikeUpgradeEffect": "Effects/Spike Upgrade Effect",
        "treeEffect": "Effects/Tree Effect",
        "confettiEffect": "Effects/Confetti"}},
      {"type": "VibrationManager"}],
    "children": [
      {"name": "Tree Effect", "components": [{"type": "ParticleEffect", "fields": {
        "colour": [0.30, 0.55, 0.20, 1], "endColour": [0.45, 0.32, 0.18, 0], "count": 30, "lifetime": 0.8,
        "speed": 7, "size": 0.35, "gravity": 10, "shape": "Hemisphere"}}]},
      {"name": "Confetti", "position": [0, 12, -8], "components": [{"type": "ParticleEffect", "fields": {
        "colour": [1, 0.85, 0.2, 1], "endColour": [0.9, 0.3, 0.8, 0], "count": 120, "lifetime": 2.5,
        "speed": 10, "size": 0.3, "gravity": 6, "shape": "Hemisphere"}}]},
      {"name": "Speed Upgrade Effect", "position": [-19.5, 6.5, -4.8], "components": [{"type": "ParticleEffect",
        "fields": {"colour": [0.3, 0.8, 1, 1], "endColour": [1, 1, 1, 0], "count": 40, "lifetime": 1,
        "speed": 4, "size": 0.25, "shape": "Box"}}]},
      {"name": "Spike Upgrade Effect", "position": [-16.5, 6.5, -4.8], "components": [{"type": "ParticleEffect",
        "fields": {"colour": [1, 0.45, 0.2, 1], "endColour": [1, 1, 1, 0], "count": 40, "lifetime": 1,
        "speed": 4, "size": 0.25, "shape": "Box"}}]}]}]})";

// The world owns every object in it, so effects is a plain pointer that holds only while the world
// and its manager live. The world sits on the heap, so the pointer stays good when a Scene is
// returned or moved. effect() dereferences what it finds unchecked, so the name must be that of an
// object carrying a ParticleEffect.
struct Scene {
  std::unique_ptr<World> world;
  EffectsManager* effects = nullptr;
  ParticleEffect& effect(const char* name) const { return *world->find(name)->get<ParticleEffect>(); }
};

/// The engine on the shipped assets with the scene's effects and a level manager (switched off, so it
/// builds no level) for the deck offset.
Scene started() {
  Scene scene;
  scene.world = std::make_unique<World>(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  World& world = *scene.world;
  world.create("Managers").add<LevelManager>().set_enabled(false);
  ParseContext ctx("Scenes/Game.json", world.resources(), true);
  world.instantiate(*Template::parse("Scenes/Game", view(Json::parse(kEffects)), ctx));
  world.step(test::kFrame);
  scene.effects = EffectsManager::Instance();
  return scene;
}

// Walks down from each root and counts the objects that carry a ParticleEffect, switched on or
// not. Tests compare the count before and after a play to show that a scene effect was reused and
// not copied.
std::size_t effect_count(World& world) {
  std::size_t n = 0;
  // The lambda calls itself for the children, which needs a named std::function captured by
  // reference.
  std::function<void(Transform&)> count = [&](Transform& t) {
    if (t.object().get<ParticleEffect>()) ++n;
    for (Transform* child : t.children()) count(*child);
  };
  for (Transform* root : world.roots()) count(*root);
  return n;
}

// Compares each axis within a ten-thousandth, since positions such as 5.12 + 3 are float sums and
// need not match to the last bit.
void expect_near(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(EffectsManager, SceneEffectsPlayWhereTheyStand) {
  struct Case {
    const char* effect;
    void (EffectsManager::*play)();
  };
  const Case cases[] = {{"Confetti", &EffectsManager::PlayConfetti},
                        {"Speed Upgrade Effect", &EffectsManager::PlaySpeedUpgradeEffect},
                        {"Spike Upgrade Effect", &EffectsManager::PlaySpikeUpgradeEffect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    // A new world for each case starts all play counts at zero, so the exact 1 and 0 below belong
    // to this one call.
    Scene scene = started();
    ASSERT_NE(scene.effects, nullptr);
    ParticleEffect& effect = scene.effect(c.effect);
    const Vec3 at = effect.transform().position();
    const std::size_t effects = effect_count(*scene.world);
    (scene.effects->*c.play)();
    EXPECT_EQ(effect.plays(), 1);
    EXPECT_TRUE(effect.is_playing());
    expect_near(effect.transform().position(), at);
    for (const Case& other : cases) {
      // This compares pointers, not text. It works because both come from the same cases array, so
      // they are equal just when c and other are the same row.
      if (other.effect != c.effect) {
        EXPECT_EQ(scene.effect(other.effect).plays(), 0) << other.effect;
      }
    }
    EXPECT_EQ(effect_count(*scene.world), effects);
  }
}

TEST(EffectsManager, TheOneTreeEffectMovesToEachFelledTree) {
  Scene scene = started();
  ParticleEffect& tree = scene.effect("Tree Effect");
  const std::size_t effects = effect_count(*scene.world);
  scene.effects->PlayTreeEffect({-19, 8, 50});
  // Moves the clock on between the two plays. Without this frame both would start at the same
  // time, and the check of started() could not tell a second play from the first still running.
  scene.world->step(test::kFrame);
  scene.effects->PlayTreeEffect({17, 8, 51});
  expect_near(tree.transform().position(), {17, 8, 51});
  EXPECT_EQ(tree.plays(), 2);
  EXPECT_TRUE(tree.is_playing());
  EXPECT_DOUBLE_EQ(tree.started(), scene.world->clock().time()) << "played again at the second tree";
  EXPECT_EQ(effect_count(*scene.world), effects) << "no second effect object";
}

TEST(EffectsManager, CropBurstsShowAboveTheCropAndAreGoneASecondLater) {
  struct Case {
    const char* name;
    void (EffectsManager::*play)(Vec3);
  };
  const Case cases[] = {{"StrawberryBurst", &EffectsManager::PlayStrayberryEffect},
                        {"PumpkinBurst", &EffectsManager::PlayPumpkinEffect},
                        {"CornBurst", &EffectsManager::PlayCornEffect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene = started();
    (scene.effects->*c.play)({0, 0, 0});
    scene.world->step(test::kFrame);
    (scene.effects->*c.play)({10, 5.12f, 20});  // a quick second one coexists with the first
    // Two bursts now share this name, and the lookup is expected to give the older one, made at
    // the origin and raised by 3. The Ref turns false once its object is destroyed, which the
    // checks at the end rely on.
    Ref<Object> first = scene.world->find(c.name);
    ASSERT_TRUE(first);
    expect_near(first->transform().position(), {0, 3, 0});
    // A quaternion and its negative are the same rotation, so the absolute dot product is 1
    // whenever the two rotations agree.
    EXPECT_NEAR(std::abs(glm::dot(first->transform().rotation(), kIdentity)), 1.0f, 1e-6f)
        << "the template's own rotation";
    EXPECT_TRUE(first->transform().parent() == nullptr);
    EXPECT_TRUE(first->get<ParticleEffect>()->is_playing());
    // Bursts stand at the root, so going through the roots finds both. They are expected in the
    // order they were made, which puts the second at index 1, at height 5.12 + 3 = 8.12.
    std::vector<Ref<Object>> bursts;
    for (Transform* root : scene.world->roots())
      if (root->object().name() == c.name) bursts.push_back(&root->object());
    ASSERT_EQ(bursts.size(), 2u);
    expect_near(bursts[1]->transform().position(), {10, 8.12f, 20});

    // The first burst is already one frame old here, so 58 more make 59, one short of its second.
    // The next frame is its 60th and removes it while the second burst is at 59, and the frame
    // after that removes the second.
    test::step_frames(*scene.world, 58);
    EXPECT_TRUE(first) << "still there just before its second is up";
    scene.world->step(test::kFrame);
    EXPECT_FALSE(first) << "gone a second after it was made";
    EXPECT_TRUE(bursts[1]);
    scene.world->step(test::kFrame);
    EXPECT_FALSE(bursts[1]);
  }
}

TEST(EffectsManager, TheSpawnEffectStandsAtTheHarvesterShopOfTheCurrentDeck) {
  for (int increase : {0, 200}) {
    SCOPED_TRACE(increase);
    Scene scene = started();
    // Set after the scene has started and before the play, so the effect has to read the offset
    // when it is played. An increase of 200 moves x from 17.11 to 217.11 and leaves y and z alone.
    LevelManager::Instance()->increase = increase;
    scene.effects->PlaySpawnEffect();
    Ref<Object> spawn = scene.world->find("Spawn");
    ASSERT_TRUE(spawn);
    expect_near(spawn->transform().position(), {static_cast<float>(increase) + 17.11f, 3.35f, -4.82f});
    EXPECT_NEAR(std::abs(glm::dot(spawn->transform().rotation(), euler({-90, 0, 0}))), 1.0f, 1e-6f);
    EXPECT_TRUE(spawn->get<ParticleEffect>()->is_playing());
    // No frame has passed since the play, so these 60 are the burst's whole second.
    test::step_frames(*scene.world, 60);
    EXPECT_FALSE(spawn);
  }
}

TEST(EffectsManager, TheFirstManagerStaysRegistered) {
  Scene scene = started();
  ASSERT_NE(scene.effects, nullptr);
  EXPECT_EQ(scene.effects->object().name(), "Effects");
  Object& second = scene.world->create("Second Effects");
  // Adding a second manager must not take over the registration from the first.
  second.add<EffectsManager>();
  EXPECT_EQ(EffectsManager::Instance(), scene.effects);
  // Both managers go before the next check, so no live one is left to be returned. After the step
  // scene.effects points at a destroyed component and must not be used.
  scene.world->destroy(scene.effects->object());
  scene.world->destroy(second);
  scene.world->step(test::kFrame);
  EXPECT_EQ(EffectsManager::Instance(), nullptr) << "Instance makes nothing";
  // No step comes between add and the check, so a new manager must be registered by the time add
  // returns, and the place left empty must be free to take.
  EffectsManager& next = scene.world->create("Next Effects").add<EffectsManager>();
  EXPECT_EQ(EffectsManager::Instance(), &next);
}

}  // namespace
}  // namespace fh::game
