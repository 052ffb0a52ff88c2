// The services started at launch: attribution, game analytics and social, on the real game scene.

#include <gtest/gtest.h>

#include "game/flow/game_manager.h"
#include "game/services/adjust_init.h"
#include "game/services/ga_manager.h"
#include "platform/attribution.h"
#include "platform/social.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using test::journal;

// Keeps the journal's order and any repeats, so comparing with a full list checks the sequence and
// the absence of extra calls as well as the names.
std::vector<std::string> service_events(World& world, std::string_view service) {
  std::vector<std::string> out;
  for (const AnalyticsRecord& r : world.service<AnalyticsLog>().records())
    if (r.service == service) out.push_back(r.event);
  return out;
}

TEST(AdjustInit, StartsAttributionWithTheScenesTokenInSandbox) {
  auto world = test::game_world();
  world->step(test::kFrame);
  // All five calls happen within the first frame. The settings are passed on before "start", which
  // has to stay last.
  const std::vector<std::string> expected = {"config", "log_level", "send_in_background", "agent", "start"};
  EXPECT_EQ(service_events(*world, "attribution"), expected);
  const auto config = journal(*world, "attribution", "config");
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(args_of(config[0])["token"], "k7rq2vxh5tnd");
  EXPECT_EQ(args_of(config[0])["environment"], "sandbox");
  EXPECT_EQ(args_of(config[0])["allow_suppress_log_level"], true);
  EXPECT_EQ(args_of(journal(*world, "attribution", "log_level")[0])["level"], "info");
  EXPECT_TRUE(world->service<Attribution>().started());
  EXPECT_NE(world->find("Adjust"), nullptr) << "the service's own object";
}

TEST(GAManager, InitialisesOnEveryLoadAndASecondManagerRemovesItself) {
  auto world = test::game_world();
  world->step(test::kFrame);
  GAManager* first = GAManager::Instance();
  ASSERT_NE(first, nullptr);
  Object& extra = world->create("Second GA");
  extra.add<GAManager>();
  world->step(test::kFrame);
  EXPECT_EQ(GAManager::Instance(), first);
  EXPECT_EQ(world->find("Second GA"), nullptr);
  // The scene's manager and the extra one each initialise the service once, giving 2. The second
  // therefore does so before it is removed, and moving its duplicate check ahead of the
  // initialisation would change this count.
  EXPECT_EQ(journal(*world, "game_analytics", "initialize").size(), 2u) << "both initialise the service";
  EXPECT_TRUE(world->service<GameAnalytics>().initialized());
}

TEST(FBManager, InitialisesOnceThenOnlyActivatesAfterAReload) {
  auto world = test::game_world();
  test::step_frames(*world, 2);
  EXPECT_TRUE(world->service<Social>().is_initialized());
  EXPECT_EQ(service_events(*world, "social"),
            (std::vector<std::string>{"init", "init_complete", "activate_app"}));
  // The reload runs the scene's start-up again, but the service is still initialised, so one more
  // activation is the sole addition to the list.
  GameManager::Instance()->Restart();
  test::step_frames(*world, 2);
  EXPECT_EQ(service_events(*world, "social"),
            (std::vector<std::string>{"init", "init_complete", "activate_app", "activate_app"}));
}

TEST(FBManager, GameTimeStandsStillWhileTheSocialServiceCoversTheGame) {
  auto world = test::game_world();
  // Set before the first step, because the cover follows the initialisation in the opening frames.
  // It lasts 0.5 s, about 30 frames: after 22 the game is still covered, after 42 it is not. The
  // cover cannot be timed by game time, which stands still meanwhile.
  world->service<Social>().set_cover_after_init(0.5);
  test::step_frames(*world, 2);
  EXPECT_EQ(world->clock().time_scale(), 0.0f);
  const double frozen = world->clock().time();
  test::step_frames(*world, 20);
  EXPECT_EQ(world->clock().time(), frozen) << "nothing of the game moves under the cover";
  test::step_frames(*world, 20);
  EXPECT_EQ(world->clock().time_scale(), 1.0f);
  EXPECT_GT(world->clock().time(), frozen);
}

TEST(FBManager, ShowingTheGameAgainRestoresFullSpeedWhateverItWas) {
  auto world = test::game_world();
  test::step_frames(*world, 2);
  world->clock().set_time_scale(0.5f);
  world->service<Social>().cover_game(0.1);
  // The cover stops the clock inside the call, with no step needed. Its 0.1 s is about 6 frames,
  // so 10 are enough to uncover, and the scale returns to 1 and not to the 0.5 set before.
  EXPECT_EQ(world->clock().time_scale(), 0.0f);
  test::step_frames(*world, 10);
  EXPECT_EQ(world->clock().time_scale(), 1.0f);
}

}  // namespace
}  // namespace fh::game
