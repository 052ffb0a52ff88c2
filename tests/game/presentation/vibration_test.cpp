// The vibration manager's two-pulse patterns on the real engine, read from the haptic pulses the
// platform recorded with their game times.

#include <gtest/gtest.h>

#include "game/flow/user_prefs.h"
#include "game/presentation/vibration_manager.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

using Kind = HapticKind;

struct Pulse {
  Kind kind;
  double at;  // seconds after the scene's start
};

struct Scene {
  std::unique_ptr<World> world;
  VibrationManager* vibration = nullptr;
  double start = 0.0;

  void frames(int n) const { test::step_frames(*world, n); }
  /// The pulses so far, timed from `start`.
  std::vector<Pulse> pulses() const {
    std::vector<Pulse> out;
    for (const HapticPulse& p : world->service<Haptics>().pulses()) out.push_back({p.kind, p.time - start});
    return out;
  }
};

/// The engine with the profile loaded (vibration on) and the scene's vibration manager.
Scene started() {
  Scene scene;
  scene.world = std::make_unique<World>(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  UserPrefs::Instance();
  scene.world->create("Effects").add<VibrationManager>();
  scene.world->step(test::kFrame);
  scene.vibration = VibrationManager::Instance();
  scene.start = scene.world->clock().time();
  return scene;
}

void expect_pulses(const std::vector<Pulse>& actual, const std::vector<Pulse>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("pulse " + std::to_string(i));
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_NEAR(actual[i].at, expected[i].at, 1e-6);
  }
}

TEST(VibrationManager, APatternIsTwoPulsesOneWaitApartAndKeepsTheManagerBusyForTwoWaits) {
  struct Case {
    const char* name;
    std::function<void(VibrationManager&)> play;
    Kind second;
    int wait_frames;
  };
  const Case cases[] = {
      {"PlayLight", [](VibrationManager& v) { v.PlayLight(); }, Kind::Light, 3},
      {"PlayHaptics(0.1)", [](VibrationManager& v) { v.PlayHaptics(0.1f); }, Kind::Medium, 6},
      {"PlayHaptics(0.25)", [](VibrationManager& v) { v.PlayHaptics(0.25f); }, Kind::Medium, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene = started();
    const double wait = c.wait_frames / 60.0;
    c.play(*scene.vibration);
    expect_pulses(scene.pulses(), {{Kind::Light, 0.0}});
    scene.frames(2 * c.wait_frames - 1);
    c.play(*scene.vibration);  // still busy: dropped
    scene.frames(1);
    c.play(*scene.vibration);  // idle again two waits after the start
    expect_pulses(scene.pulses(), {{Kind::Light, 0.0}, {c.second, wait}, {Kind::Light, 2 * wait}});
  }
}

TEST(VibrationManager, ACutDuringASalesPatternGivesNoMediumPulseAndLengthensItsLastWait) {
  Scene scene = started();
  scene.vibration->PlayLight();
  scene.frames(1);
  scene.vibration->PlayHaptics(0.1f);  // dropped, but the running pattern now waits 0.1 s
  scene.frames(7);
  scene.vibration->PlayLight();  // 0.133 s in: past 2 × 0.05, but busy until 0.05 + 0.1
  scene.frames(1);
  scene.vibration->PlayLight();
  expect_pulses(scene.pulses(), {{Kind::Light, 0.0}, {Kind::Light, 0.05}, {Kind::Light, 0.15}});
}

TEST(VibrationManager, TwoCutsHalfAWaitApartGiveOneLightAndOneMediumPulse) {
  Scene scene = started();
  scene.vibration->PlayHaptics(0.1f);
  scene.frames(3);
  scene.vibration->PlayHaptics(0.1f);
  scene.frames(120);
  expect_pulses(scene.pulses(), {{Kind::Light, 0.0}, {Kind::Medium, 0.1}});
}

TEST(VibrationManager, SwitchingVibrationOffMidPatternSilencesItsRestButKeepsItsTiming) {
  Scene scene = started();
  scene.vibration->PlayHaptics(0.1f);
  scene.frames(1);
  UserPrefs::Instance().vibration() = false;
  scene.frames(10);
  UserPrefs::Instance().vibration() = true;
  scene.vibration->PlayLight();  // 0.183 s in: the silent pattern still runs until 0.2 s
  scene.frames(1);
  scene.vibration->PlayLight();
  expect_pulses(scene.pulses(), {{Kind::Light, 0.0}, {Kind::Light, 0.2}});
}

TEST(VibrationManager, WithVibrationOffNothingStarts) {
  Scene scene = started();
  UserPrefs::Instance().vibration() = false;
  scene.vibration->PlayLight();
  scene.vibration->PlayHaptics(0.1f);
  UserPrefs::Instance().vibration() = true;
  scene.vibration->PlayHaptics(0.1f);  // the manager stayed idle
  scene.frames(60);
  expect_pulses(scene.pulses(), {{Kind::Light, 0.0}, {Kind::Medium, 0.1}});
}

TEST(VibrationManager, TheFirstManagerStaysRegistered) {
  Scene scene = started();
  ASSERT_NE(scene.vibration, nullptr);
  scene.world->create("Second").add<VibrationManager>();
  EXPECT_EQ(VibrationManager::Instance(), scene.vibration);
}

}  // namespace
}  // namespace fh::game
