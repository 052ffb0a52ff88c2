// The HUD on the real game scene: balances, the collection label, the level bar's one-second animation
// and its stars.

#include "game/presentation/hud.h"

#include <gtest/gtest.h>

#include "game/flow/user_prefs.h"
#include "game/presentation/audio_manager.h"
#include "platform/audio.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// The flags come in the order of collectionStars, so a test can compare the whole row with one
// literal such as {true, false, false}. Each star's own active flag is read, not whether its
// parents are shown.
std::vector<bool> stars(const HUD& hud) {
  std::vector<bool> lit;
  for (const Ref<Object>& star : hud.collectionStars) lit.push_back(star->active_self());
  return lit;
}

// How often the scene's audio manager has played the purchase clip, which the stars share.
std::size_t buy_sounds(World& world) {
  // Plays are matched below by the clip's address, not its name, so the count relies on this load
  // giving the same clip object that the sources played.
  const AudioClip* buy = world.resources().load<AudioClip>("Sounds/Buy");
  std::size_t n = 0;
  // Every audio source on the manager's object is added up, whichever one took the play. The total
  // only grows, so tests compare it with a count taken earlier.
  for (const auto& component : AudioManager::Instance()->object().components())
    if (const auto* source = dynamic_cast<const AudioSource*>(component.get()))
      for (const AudioPlay& play : source->plays()) n += play.clip.get() == buy;
  return n;
}

TEST(HUD, ShowsTheBalancesFromTheFirstFrame) {
  auto world = test::game_world(test::store_with({{"coins", 42}, {"gems", 3}}));
  world->step(test::kFrame);
  const HUD& hud = *HUD::Instance();
  EXPECT_EQ(hud.coins->text, "Coins: 42");
  EXPECT_EQ(hud.gems->text, "Gems: 3");
  EXPECT_EQ(hud.coin->plays(), 0) << "the first frame shows the balances without the coin animation";
}

TEST(HUD, IncreaseCoinsAddsToTheProfileAndPlaysTheCoin) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  hud.IncreaseCoins();
  EXPECT_EQ(UserPrefs::Instance().Coins(), 1);
  EXPECT_EQ(hud.coins->text, "Coins: 1");
  EXPECT_EQ(hud.coin->state(), "Coin");
  EXPECT_EQ(hud.coin->plays(), 1);
  hud.IncreaseGems();
  EXPECT_EQ(hud.gems->text, "Gems: 1");
  // Gems share the coin's animation, so its play count goes from 1 to 2.
  EXPECT_EQ(hud.coin->plays(), 2);
}

TEST(HUD, TheBinLabelNamesTheCapacityFromTheFirstFrame) {
  auto world = test::started_game();
  EXPECT_EQ(HUD::Instance()->collectionAmount->text, "0/20") << "not the authored 0/0 until a first cut";
}

TEST(HUD, CollectionLabelAndBar) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  hud.IncreaseCollectionAmount(7);
  EXPECT_EQ(hud.collectionAmount->text, "7/20");
  // 1.4 is past a full bar; the fill reads back as 1.
  hud.IncreaseCollectionBar(1.4f);
  EXPECT_EQ(hud.collectionProgress->fill_amount(), 1.0f);
}

TEST(HUD, StarsFollowTheLevelBarBandsAndSoundOnlyWhenOneIsReached) {
  struct Case {
    float fill;
    std::vector<bool> lit;
  };
  // The fills sit on both sides of a band's edge: 0.44 and 0.45 for the first star, 0.69 and 0.7
  // for the second.
  const Case cases[] = {
      {0.0f, {false, false, false}}, {0.44f, {false, false, false}}, {0.45f, {true, false, false}},
      {0.69f, {true, false, false}}, {0.7f, {true, true, false}},    {0.98f, {true, true, true}},
      {1.3f, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("fill " + std::to_string(c.fill));
    // Each case needs a new game, because a star lit by an earlier case could stay lit in a lower
    // band.
    auto world = test::started_game();
    HUD& hud = *HUD::Instance();
    hud.levelProgress->set_fill_amount(c.fill);
    const std::size_t before = buy_sounds(*world);
    hud.StarsEnable();
    EXPECT_EQ(stars(hud), c.lit);
    // The first star is lit in every band, so it alone tells whether one was reached. At 0.98
    // three stars light, yet one sound is expected.
    const bool reached = c.lit[0];
    EXPECT_EQ(buy_sounds(*world) - before, reached ? 1u : 0u) << "one sound for a band reached, none below";
  }
}

TEST(HUD, AStarAboveTheReachedBandKeepsItsState) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  hud.levelProgress->set_fill_amount(1.0f);
  hud.StarsEnable();
  // 0.5 reaches only the first band, which leaves the second and third stars lit from the full
  // bar.
  hud.levelProgress->set_fill_amount(0.5f);
  hud.StarsEnable();
  EXPECT_EQ(stars(hud), (std::vector<bool>{true, true, true}));
  // 0.2 is below the first band, and only there are the stars put out.
  hud.levelProgress->set_fill_amount(0.2f);
  hud.StarsEnable();
  EXPECT_EQ(stars(hud), (std::vector<bool>{false, false, false}));
}

TEST(HUD, LevelBarAnimatesOverASecondThenLightsItsStars) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  const std::size_t sounds = buy_sounds(*world);
  hud.start_routine(hud.IncreaseLevelProgress(0.5f));
  EXPECT_EQ(hud.levelProgress->fill_amount(), 0.0f) << "the first step writes the start value";
  // Thirty frames are half the second, so a bar going from 0 to 0.5 stands near 0.25.
  test::step_frames(*world, 30);
  EXPECT_NEAR(hud.levelProgress->fill_amount(), 0.25f, 0.01f);
  EXPECT_FALSE(hud.collectionStars[0]->active_self());
  EXPECT_EQ(buy_sounds(*world), sounds) << "no sound while the bar moves";
  // 61 frames in all, one more than the second takes, so that the routine also gets to its end,
  // where the stars light.
  test::step_frames(*world, 31);
  EXPECT_FLOAT_EQ(hud.levelProgress->fill_amount(), 0.5f);
  EXPECT_EQ(stars(hud), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(buy_sounds(*world), sounds + 1) << "one sound with the star";
}

TEST(HUD, ATargetOfMinusOneDrainsTheBarAndPutsEveryStarOut) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  hud.levelProgress->set_fill_amount(1.0f);
  hud.StarsEnable();
  const std::size_t sounds = buy_sounds(*world);
  // The bar heads from 1 to -1, so it crosses 0 halfway through the second and is already empty
  // after 31 frames.
  hud.start_routine(hud.IncreaseLevelProgress(-1.0f));
  test::step_frames(*world, 31);
  EXPECT_EQ(hud.levelProgress->fill_amount(), 0.0f) << "clamped: empty before the second is over";
  // The routine must run to its end before the stars are checked, since they change there and not
  // when the bar empties.
  test::step_frames(*world, 31);
  EXPECT_EQ(hud.levelProgress->fill_amount(), 0.0f);
  EXPECT_EQ(stars(hud), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(buy_sounds(*world), sounds) << "the stars go out without a sound";
}

TEST(HUD, ResetCollectionProgressShowsZeroAndEmptiesTheBar) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  hud.IncreaseCollectionBar(0.8f);
  hud.start_routine(hud.ResetCollectionProgress());
  // No frame has passed since the routine started, so the label must be reset in its first step,
  // while the bar still has to drain.
  EXPECT_EQ(hud.collectionAmount->text, "0/20");
  // Halfway through the second, a bar that started at 0.8 is near 0.4.
  test::step_frames(*world, 30);
  EXPECT_NEAR(hud.collectionProgress->fill_amount(), 0.4f, 0.02f);
  test::step_frames(*world, 31);
  EXPECT_EQ(hud.collectionProgress->fill_amount(), 0.0f);
}

}  // namespace
}  // namespace fh::game
