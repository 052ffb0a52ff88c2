// The attribution service: its call sequence, the token check and its agent component.

#include "platform/attribution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/log.h"
#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Drives the attribution service through a World built for the test and checks it from three
// sides: the config struct it hands back, its started flag, and the records it leaves in
// AnalyticsLog. Calls run in the order create_config, setters on that config, then start. Warnings
// are counted through a log::Capture opened before the World, so nothing logged from construction
// on is missed. A last test follows AttributionAgent, a component that journals to the same log as
// its object wakes and the application pauses.
int warnings(const log::Capture& capture) {
  int count = 0;
  // The comparison binds before the addition, so a warning adds 1 and a line of another level adds
  // 0.
  for (const log::Capture::Line& line : capture.lines()) count += line.level == log::Level::Warning;
  return count;
}

// The records belong to the world's own log, so the reference must not outlive that World.
const std::vector<AnalyticsRecord>& journal(World& world) {
  return world.service<AnalyticsLog>().records();
}

TEST(Attribution, ConfigLogLevelBackgroundAndStartAreJournalledInOrder) {
  log::Capture capture;
  World world;
  Attribution& attribution = world.service<Attribution>();

  // Kept non-const because the setters change this struct in place; start then reads what they
  // left in it.
  AttributionConfig config =
      attribution.create_config("abc123def456", AttributionEnvironment::Production, true);
  EXPECT_EQ(config.app_token, "abc123def456");
  EXPECT_EQ(config.environment, AttributionEnvironment::Production);
  EXPECT_TRUE(config.allow_suppress_log_level);
  EXPECT_EQ(config.log_level, AttributionLogLevel::Info) << "the default until set";
  EXPECT_FALSE(config.send_in_background);
  // Suppress is kept here only because the config was created with the allowing flag true; with
  // false the level would become Assert.
  attribution.set_log_level(config, AttributionLogLevel::Suppress);
  attribution.set_send_in_background(config, true);
  EXPECT_EQ(config.log_level, AttributionLogLevel::Suppress);
  EXPECT_TRUE(config.send_in_background);
  EXPECT_FALSE(attribution.started());
  attribution.start(config);
  EXPECT_TRUE(attribution.started());

  // The start record repeats the token, environment, level and background flag as they stand after
  // the setters, so it shows that changes to the config reach start.
  const std::pair<const char*, Json> expected[] = {
      {"config",
       {{"token", "abc123def456"}, {"environment", "production"}, {"allow_suppress_log_level", true}}},
      {"log_level", {{"level", "suppress"}}},
      {"send_in_background", {{"enabled", true}}},
      {"start",
       {{"token", "abc123def456"},
        {"environment", "production"},
        {"log_level", "suppress"},
        {"send_in_background", true}}},
  };
  const auto& records = journal(world);
  // Must be fatal: the loop runs over records.size(), and a fifth record would index past the four
  // expected entries.
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].service, "attribution");
    EXPECT_EQ(records[i].event, expected[i].first);
    // The whole argument object is compared, so an extra or missing key fails as surely as a wrong
    // value.
    EXPECT_EQ(args_of(records[i]), expected[i].second);
  }
  EXPECT_EQ(warnings(capture), 0);
}

TEST(Attribution, AMalformedTokenIsWarnedAboutJournalledAndNotStarted) {
  // A good token is 12 characters of a-z and 0-9. The last four entries have the right byte count,
  // so only the character check can refuse them. The accented one is 5 + 2 + 5 bytes; its literal
  // is split because the d, e and f that follow would otherwise be read as part of the hex escape.
  const std::string tokens[] = {
      "",               // empty
      "abc123",         // short
      "abc123def4567",  // long
      "ABC123DEF456",   // upper case
      "abc123def45!",   // punctuation
      "abc 23def456",   // space
      "abc12\xc3\xa9"
      "def45",  // a letter that is not ASCII, 12 bytes
  };
  for (const std::string& token : tokens) {
    SCOPED_TRACE("token \"" + token + "\"");
    // A new capture and world for each token keep the counts below exact: one warning from
    // create_config, a second from start.
    log::Capture capture;
    World world;
    Attribution& attribution = world.service<Attribution>();
    // A bad token still yields a config instead of an error, which is why start has to check it
    // again.
    const AttributionConfig config = attribution.create_config(token, AttributionEnvironment::Sandbox, false);
    EXPECT_EQ(warnings(capture), 1);
    EXPECT_TRUE(capture.contains("malformed app token"));
    attribution.start(config);
    EXPECT_EQ(warnings(capture), 2);
    EXPECT_FALSE(attribution.started()) << "the real service refuses to start with it";

    const auto& records = journal(world);
    // One record for config and one for start; fatal, since both are indexed next.
    ASSERT_EQ(records.size(), 2u) << "refused calls are journalled too";
    // The token is journalled exactly as given, even when malformed.
    EXPECT_EQ(args_of(records[0])["token"], token);
    EXPECT_EQ(records[1].event, "start");
  }
}

TEST(Attribution, WellFormedTokens) {
  // Beside an ordinary mix, these are the lowest and highest accepted characters, '0' and 'z', so
  // a bound that is off by one at either end shows.
  for (const char* token : {"abc123def456", "000000000000", "zzzzzzzzzzzz"}) {
    SCOPED_TRACE(token);
    EXPECT_TRUE(Attribution::well_formed_token(token));
  }
}

// Shows the fallback: without permission Suppress becomes Assert, and the record gains an
// "applied" key beside the level asked for. Where the request is honoured, the record has "level"
// alone.
TEST(Attribution, SuppressNeedsAllowingInTheConfig) {
  struct Case {
    bool allow;
    AttributionLogLevel level;
    AttributionLogLevel applied;
    Json args;
  };
  const Case cases[] = {
      {false,
       AttributionLogLevel::Suppress,
       AttributionLogLevel::Assert,
       {{"level", "suppress"}, {"applied", "assert"}}},
      {true, AttributionLogLevel::Suppress, AttributionLogLevel::Suppress, {{"level", "suppress"}}},
      {false, AttributionLogLevel::Verbose, AttributionLogLevel::Verbose, {{"level", "verbose"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    log::Capture capture;
    World world;
    Attribution& attribution = world.service<Attribution>();
    AttributionConfig config =
        attribution.create_config("abc123def456", AttributionEnvironment::Sandbox, c.allow);
    attribution.set_log_level(config, c.level);
    EXPECT_EQ(config.log_level, c.applied);
    // The config record comes first, so the last one is that of set_log_level.
    EXPECT_EQ(args_of(journal(world).back()), c.args);
    // A warning is due just when the applied level differs from the one requested.
    EXPECT_EQ(warnings(capture), c.level == c.applied ? 0 : 1);
  }
}

// Whether a start counts as repeated depends on an earlier success, not an earlier call: the
// refused first start leaves the service free to take the good config, and only the third call is
// reported as coming again.
TEST(Attribution, ASecondStartIsWarnedAboutAndChangesNothing) {
  log::Capture capture;
  World world;
  Attribution& attribution = world.service<Attribution>();
  const AttributionConfig good =
      attribution.create_config("abc123def456", AttributionEnvironment::Sandbox, false);
  const AttributionConfig bad = attribution.create_config("nope", AttributionEnvironment::Sandbox, false);
  attribution.start(bad);
  EXPECT_FALSE(attribution.started());
  attribution.start(good);
  EXPECT_TRUE(attribution.started()) << "a refused start does not block a good one";
  EXPECT_FALSE(capture.contains("called again"));
  attribution.start(bad);
  EXPECT_TRUE(attribution.started());
  EXPECT_TRUE(capture.contains("start called again"));
  // Two configs and three starts; the refused and the repeated start are journalled as well.
  EXPECT_EQ(journal(world).size(), 5u);
}

TEST(AttributionAgent, JournalsWhenCreatedAndAcrossPauses) {
  World world;
  Object& host = world.create("Attribution");
  // The object is switched off before the component is added, so the agent's creation step waits
  // for the object to be active.
  host.set_active(false);
  host.add<AttributionAgent>();
  EXPECT_TRUE(journal(world).empty()) << "not created while its object is inactive";
  host.set_active(true);
  world.app_pause(true);
  world.app_pause(false);

  std::vector<std::string> events;
  for (const AnalyticsRecord& r : journal(world)) events.push_back(r.service + ":" + r.event);
  // Comparing the full list also proves that neither adding the agent nor activating its object
  // wrote anything else.
  EXPECT_EQ(events,
            (std::vector<std::string>{"attribution:agent", "attribution:pause", "attribution:resume"}));
  // The agent reports the name of the object it sits on.
  EXPECT_EQ(args_of(journal(world)[0]), Json({{"object", "Attribution"}}));
}

}  // namespace
}  // namespace fh::test
