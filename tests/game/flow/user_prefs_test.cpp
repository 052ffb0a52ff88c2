// The profile: first launch, what a stored profile reads as, when it reaches the store, and its life
// across scene reloads.

#include "game/flow/user_prefs.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// The first access alone yields a profile filled with defaults, before any frame has run.
// Vibration and sound start on, so their defaults are true and not zero like the numbers.
TEST(UserPrefs, FirstLaunchOnAnEmptyStore) {
  World world;
  UserPrefs& prefs = UserPrefs::Instance();
  EXPECT_EQ(prefs.object().name(), "UserPrefs");
  EXPECT_EQ(prefs.LevelIndex(), 0);
  EXPECT_EQ(prefs.Coins(), 0);
  EXPECT_EQ(prefs.Gems(), 0);
  EXPECT_EQ(prefs.HarvesterEquipped, 0);
  EXPECT_TRUE(prefs.vibration());
  EXPECT_TRUE(prefs.isSound);
  EXPECT_EQ(prefs.AttemptNum(), 1);
  EXPECT_EQ(&UserPrefs::Instance(), &prefs) << "a second access returns the same profile";
}

// The entries are written before the first access, since that is when the profile reads them.
// Vibration is stored as 0 because its default is on; a key that was not read would show.
TEST(UserPrefs, StoredProfileIsLoaded) {
  World world;
  world.prefs().set_int("levelIndex", 4);
  world.prefs().set_int("coins", 120);
  world.prefs().set_int("gems", 3);
  world.prefs().set_int("equippedHarvester", 2);
  world.prefs().set_int("vibration", 0);
  world.prefs().set_int("SOUND", 1);
  UserPrefs& prefs = UserPrefs::Instance();
  EXPECT_EQ(prefs.LevelIndex(), 4);
  EXPECT_EQ(prefs.Coins(), 120);
  EXPECT_EQ(prefs.Gems(), 3);
  EXPECT_EQ(prefs.HarvesterEquipped, 2);
  EXPECT_FALSE(prefs.vibration());
  EXPECT_TRUE(prefs.isSound);
}

// A bool is an int entry, and only exactly 1 is true.
TEST(UserPrefs, BoolEntriesReadTrueOnlyForOne) {
  struct Case {
    std::optional<std::int32_t> stored;
    bool fallback;
    bool expected;
  };
  // The fallback counts only when the entry is absent. A stored 2 or -1 reads false even with a
  // fallback of true.
  const Case cases[] = {
      {std::nullopt, true, true}, {std::nullopt, false, false},
      {1, false, true},           {0, true, false},
      {2, true, false},           {-1, true, false},
  };
  for (const Case& c : cases) {
    // A new world for each case starts with an empty store, so no entry carries over from the case
    // before.
    World world;
    if (c.stored) world.prefs().set_int("flag", *c.stored);
    EXPECT_EQ(UserPrefs::Instance().GetValue("flag", c.fallback), c.expected)
        << "stored " << (c.stored ? std::to_string(*c.stored) : "nothing") << ", default " << c.fallback;
  }
}

// Saving writes back the bool and not the number that was read, so the 2 is lost and becomes 0.
TEST(UserPrefs, SoundStoredAsTwoReadsOffAndIsSavedAsZero) {
  World world;
  world.prefs().set_int("SOUND", 2);
  UserPrefs& prefs = UserPrefs::Instance();
  EXPECT_FALSE(prefs.isSound);
  prefs.SavePrefs();
  EXPECT_EQ(world.prefs().get_int("SOUND", -1), 0);
}

TEST(UserPrefs, TypedAccessGoesStraightToTheStore) {
  World world;
  UserPrefs& prefs = UserPrefs::Instance();
  prefs.SetValue("i", 7);
  prefs.SetValue("f", 2.5f);
  // A string literal converts to bool by a standard conversion, which C++ prefers to building a
  // std::string, so the overloads must keep text apart. Reading back "words" below shows that they
  // do.
  UserPrefs::SetValue("t", "words");
  prefs.SetValue("b", true);
  EXPECT_EQ(world.prefs().get_int("i", 0), 7);
  EXPECT_EQ(world.prefs().get_float("f", 0), 2.5f);
  EXPECT_EQ(world.prefs().get_text("t", ""), "words");
  EXPECT_EQ(world.prefs().get_int("b", 0), 1);
  EXPECT_EQ(prefs.GetValue("t", "fallback"), "words");
  EXPECT_EQ(prefs.GetValue("absent", "fallback"), "fallback");
  EXPECT_EQ(prefs.GetValue("absent", 3), 3);
  EXPECT_EQ(prefs.GetValue("absent", 0.25f), 0.25f);
}

TEST(UserPrefs, ProfileReachesTheStoreOnlyOnPauseOrQuit) {
  for (const bool quit : {false, true}) {
    World world;
    UserPrefs& prefs = UserPrefs::Instance();
    // The first frame has to pass before the profile is changed, because it reloads from the store
    // and would undo the new values.
    world.step(test::kFrame);
    prefs.Coins() = 35;
    prefs.LevelIndex() = 2;
    world.step(test::kFrame);
    // The -1 is the fallback, so the key does not exist yet.
    EXPECT_EQ(world.prefs().get_int("coins", -1), -1) << "nothing is written during play";
    if (quit)
      world.app_quit();
    else
      world.app_pause(true);
    EXPECT_EQ(world.prefs().get_int("coins", -1), 35);
    EXPECT_EQ(world.prefs().get_int("levelIndex", -1), 2);
    // Vibration and sound were never touched here, yet they are stored too: a save writes the
    // settings along with the changed values.
    EXPECT_EQ(world.prefs().get_int("vibration", -1), 1);
    EXPECT_EQ(world.prefs().get_int("SOUND", -1), 1);
  }
}

TEST(UserPrefs, FirstFrameReloadsFromTheStore) {
  World world;
  world.prefs().set_int("coins", 9);
  UserPrefs& prefs = UserPrefs::Instance();
  // This value exists only in memory, so the reload in the first frame replaces it with the stored
  // 9. Changes made before that frame do not last.
  prefs.Coins() = 500;
  world.step(test::kFrame);
  EXPECT_EQ(prefs.Coins(), 9);
}

TEST(UserPrefs, SurvivesSceneReloadsWithItsValuesInMemory) {
  World world;
  UserPrefs& prefs = UserPrefs::Instance();
  world.step(test::kFrame);
  prefs.Coins() = 77;
  world.load_scene();
  // The coins were never saved, so a profile that loaded again in these frames would read 0; 77
  // shows that the load at the first frame happens once and not per scene.
  test::step_frames(world, 2);
  ASSERT_EQ(&UserPrefs::Instance(), &prefs);
  EXPECT_EQ(prefs.Coins(), 77) << "a reload neither saves nor reloads the profile";
}

// The number is the 1-based level. The closing colon is part of the stored key, so dropping it
// would leave attempts already saved under the old key unread.
TEST(UserPrefs, AttemptKeyEndsWithTheColon) {
  EXPECT_EQ(AttemptKey(1), "Level:1:Attempt:");
  EXPECT_EQ(AttemptKey(3), "Level:3:Attempt:");
  EXPECT_EQ(AttemptKey(13), "Level:13:Attempt:");
}

}  // namespace
}  // namespace fh::game
