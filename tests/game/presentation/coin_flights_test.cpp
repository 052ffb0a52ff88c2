// Coins flying from a sale to the coin counter on the real game scene: the balance and its label are set
// the moment a coin is earned, each coin lands on the counter's icon and pulses it, and only so many fly.

#include "game/presentation/coin_flights.h"

#include <gtest/gtest.h>

#include "game/flow/user_prefs.h"
#include "game/presentation/hud.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/world.h"
#include "tests/game/support/game_world.h"

namespace fh::game {
namespace {

// Where a flying coin's centre is, in screen pixels from the bottom left (its Rect is anchored there).
std::vector<Vec2> coins_in_the_air(const CoinFlights& flights) {
  std::vector<Vec2> at;
  for (const Transform* child : flights.transform().children())
    if (child->object().active_self()) at.push_back(child->object().get<Rect>()->offset);
  return at;
}

TEST(CoinFlights, EachCoinFliesToTheCounterAndPulsesItWhileTheBalanceIsSetAtOnce) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  CoinFlights& flights = *CoinFlights::Instance();
  const int pulses = hud.coin->plays();
  for (int i = 0; i < 3; ++i) hud.IncreaseCoins();
  EXPECT_EQ(UserPrefs::Instance().Coins(), 3);
  EXPECT_EQ(hud.coins->text, "Coins: 3") << "the label does not wait for the coins";
  EXPECT_EQ(flights.flying(), 3);

  test::step_frames(*world, 1);
  const std::vector<Vec2> start = coins_in_the_air(flights);
  ASSERT_EQ(start.size(), 3u);
  std::vector<Vec2> last = start;
  int frames = 0;
  while (flights.flying() > 0 && frames < 120) {
    last = coins_in_the_air(flights).empty() ? last : coins_in_the_air(flights);
    test::step_frames(*world, 1);
    ++frames;
  }
  EXPECT_EQ(flights.flying(), 0);
  EXPECT_NEAR(frames, static_cast<int>(flights.seconds * 60.0f), 2) << "a flight takes its seconds";
  EXPECT_EQ(hud.coin->plays(), pulses + 3 + 3) << "one pulse as each coin is earned and one as it lands";
  EXPECT_EQ(UserPrefs::Instance().Coins(), 3);

  // The counter's icon, in screen pixels from the bottom left, from the real layout of the HUD canvas.
  const Screen& screen = world->service<Screen>();
  const Vec2 pixels(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
  const Rect& icon = *flights.target;
  const Vec2 counter = icon.anchor_min * pixels + icon.offset * canvas_scale(pixels, kReferenceSize);
  for (std::size_t i = 0; i < last.size(); ++i) {
    // offset holds the pixel in reference pixels of the bottom left anchored rect.
    const Vec2 landed = last[i] * canvas_scale(pixels, kReferenceSize);
    const Vec2 left = start[i] * canvas_scale(pixels, kReferenceSize);
    EXPECT_LT(glm::distance(landed, counter), 0.1f * glm::distance(left, counter)) << "coin " << i;
  }
}

TEST(CoinFlights, OnlySoManyFlyAtOnceAndEveryCoinIsStillCounted) {
  auto world = test::started_game();
  HUD& hud = *HUD::Instance();
  CoinFlights& flights = *CoinFlights::Instance();
  for (int i = 0; i < flights.most + 5; ++i) hud.IncreaseCoins();
  EXPECT_EQ(flights.flying(), flights.most);
  EXPECT_EQ(UserPrefs::Instance().Coins(), flights.most + 5);
  test::step_frames(*world, 60);
  EXPECT_EQ(flights.flying(), 0);
  hud.IncreaseCoins();
  EXPECT_EQ(flights.flying(), 1) << "landed coins fly again";
  EXPECT_EQ(static_cast<int>(flights.transform().children().size()), flights.most) << "and are reused";
}

}  // namespace
}  // namespace fh::game
