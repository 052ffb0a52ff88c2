// The social service: initialisation a frame later, the covers it lays over the game on real time, and
// callbacks that call back in.

#include "platform/social.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Drives a World in steps of 1/60 s and checks when the social service calls back. Seen turns each
// callback into "frame:what" text, so one vector comparison covers count, order and frame at once.
// Its hide callback sets the game's time scale to 0 while covered, so a cover timed on game time
// would not end. The analytics log gives a second account of the same calls, and some checks index
// it directly, so the order of calls in a test matters.
constexpr double kFrame = 1.0 / 60;

// What the callbacks saw, as "frame:what", and the thread they ran on.
struct Seen {
  // Must be set before a callback runs, since note() and the hide callbacks follow it unchecked.
  World* world = nullptr;
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;

  // Outside a step the count is that of the last frame run, so a cover asked for after ten frames
  // reads "10:".
  void note(const std::string& what) {
    calls.push_back(std::to_string(world->clock().frame_count()) + ":" + what);
    threads.push_back(std::this_thread::get_id());
  }
  std::function<void()> on_init(std::string label = "init") {
    return [this, label] { note(label); };
  }
  /// Stops game time while the game is covered, as the game does.
  std::function<void(bool)> on_hide(std::string label = "hide") {
    // Sets the scale before noting. The callback holds its own copy of the label but a bare
    // pointer to this Seen.
    return [this, label](bool shown) {
      world->clock().set_time_scale(shown ? 1.0f : 0.0f);
      note(label + (shown ? ":shown" : ":covered"));
    };
  }
};

std::vector<std::string> social_events(World& world) {
  std::vector<std::string> out;
  for (const AnalyticsRecord& r : world.service<AnalyticsLog>().records())
    if (r.service == "social") out.push_back(r.event);
  return out;
}

class SocialTest : public testing::Test {
 protected:
  // The world must be declared before social, which is fetched from it while the members are being
  // built.
  SocialTest() { seen.world = &world; }

  World world;
  Social& social = world.service<Social>();
  Seen seen;
};

TEST_F(SocialTest, InitCompletesInTheNextFramesBeforeFrameOnTheMainThread) {
  events().clear();
  social.init(seen.on_init("first"), nullptr);
  EXPECT_TRUE(seen.calls.empty()) << "never inside init";
  EXPECT_FALSE(social.is_initialized());
  world.step(kFrame);
  EXPECT_EQ(seen.calls, std::vector<std::string>{"1:first"});
  EXPECT_TRUE(social.is_initialized());

  // Called from a behaviour in the middle of frame 2: done before any hook of frame 3.
  Recorder& host = world.create("Host").add<Recorder>();
  // Frame 1 has already run, so the three frames below are 2, 3 and 4; the fourth would show a
  // repeated callback.
  host.act_on_frame = 2;
  host.act = [&](Recorder&) {
    social.init([&] { events().push_back(std::to_string(world.clock().frame_count()) + ":social:init"); },
                nullptr);
  };
  run_frames(world, 3);
  EXPECT_EQ(frame_events(2),
            (std::vector<std::string>{"Host:first", "Host:fixed", "Host:frame", "Host:late"}));
  const std::vector<std::string> frame3 = {"social:init", "Host:fixed", "Host:frame", "Host:late"};
  EXPECT_EQ(frame_events(3), frame3);
  EXPECT_EQ(std::count(events().begin(), events().end(), "4:social:init"), 0) << "once";
  // One entry, because the second init's callback writes to events() and not to Seen.
  EXPECT_EQ(seen.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(social_events(world),
            (std::vector<std::string>{"init", "init_complete", "init", "init_complete"}));
}

TEST_F(SocialTest, ASecondInitKeepsOnlyTheNewestCallbacks) {
  social.init(seen.on_init("A"), seen.on_hide("A"));
  social.init(seen.on_init("B"), seen.on_hide("B"));
  run_frames(world, 2);
  // A cover of zero length still covers at once, in "2:", and ends in the next frame, "3:".
  social.cover_game(0.0);
  world.step(kFrame);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"1:B", "2:B:covered", "3:B:shown"}));

  // Already up: the new callback still comes, a frame later, and the service stays up meanwhile.
  social.init(seen.on_init("C"), nullptr);
  EXPECT_TRUE(social.is_initialized());
  world.step(kFrame);
  EXPECT_EQ(seen.calls.back(), "4:C");
  // No frame ran between the first two inits, so record 1 is the second init and not an
  // init_complete.
  EXPECT_EQ(args_of(world.service<AnalyticsLog>().records()[1]), Json({{"again", true}}));
}

TEST_F(SocialTest, ACoverEndsOnRealTimeWhileGameTimeStandsStill) {
  social.init(seen.on_init(), seen.on_hide());
  run_frames(world, 10);
  const double game_time = world.clock().time();
  // Half a second is 30 frames of 1/60 s, so a cover begun after frame 10 ends in frame 40.
  social.cover_game(0.5);
  EXPECT_EQ(seen.calls.back(), "10:hide:covered") << "covered at once, outside any frame";
  EXPECT_EQ(world.clock().time_scale(), 0.0f);
  EXPECT_TRUE(social.covering());

  run_frames(world, 29);
  EXPECT_TRUE(social.covering()) << "29 frames are less than half a second";
  EXPECT_EQ(world.clock().time(), game_time) << "game time stood still";
  world.step(kFrame);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"1:init", "10:hide:covered", "40:hide:shown"}));
  EXPECT_FALSE(social.covering());
  EXPECT_EQ(world.clock().time_scale(), 1.0f);
  // Frame 40 put the scale back to 1, so one more frame is run before game time is expected to
  // have moved.
  world.step(kFrame);
  EXPECT_GT(world.clock().time(), game_time);
  EXPECT_EQ(social_events(world), (std::vector<std::string>{"init", "init_complete", "cover", "uncover"}));
  EXPECT_EQ(args_of(world.service<AnalyticsLog>().records()[2]), Json({{"seconds", 0.5}}));
}

TEST_F(SocialTest, CoveringWhileCoveredKeepsTheLaterEnd) {
  struct Case {
    std::vector<double> covers;
    int frames_covered;
  };
  // The order of the two lengths makes no difference: 0.5 s wins both ways, which is 30 frames.
  // Zero and negative lengths come to one frame.
  const Case cases[] = {
      {{0.5, 0.25}, 30},
      {{0.25, 0.5}, 30},
      {{0.0}, 1},
      {{-3.0}, 1},
  };
  social.init(nullptr, seen.on_hide());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames_covered);
    seen.calls.clear();
    for (double seconds : c.covers) social.cover_game(seconds);
    int frames = 0;
    // The limit of 100 ends the loop if a cover never does, and the count below then fails.
    while (social.covering() && frames < 100) {
      world.step(kFrame);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_covered) << "a cover lasts a frame at least";
    ASSERT_EQ(seen.calls.size(), 2u) << "covered once, shown once";
    EXPECT_NE(seen.calls[0].find(":hide:covered"), std::string::npos);
    EXPECT_NE(seen.calls[1].find(":hide:shown"), std::string::npos);
  }
}

TEST_F(SocialTest, CallbacksMayCallBackIntoTheService) {
  int rounds = 0;
  social.init(
      [&] {
        social.activate_app();
        social.cover_game(0.1);
      },
      [&, label = std::string("again, with a name too long to be kept inside the string")](bool shown) {
        world.clock().set_time_scale(shown ? 1.0f : 0.0f);
        // A cover of 0.1 s is six frames. The first starts in frame 1 and ends in frame 7, the
        // second starts there and ends in frame 13. Covering from here runs this same callback
        // again, nested, with shown false.
        if (shown && ++rounds < 2) social.cover_game(0.1);  // a second screen right after the first
        if (shown && rounds == 2) {
          // This replaces the very callback that is running; it must still be whole afterwards.
          social.init(seen.on_init(label), seen.on_hide(label));
          // Reads the captured label after init has replaced the callback, which works only while
          // the running closure is kept alive.
          seen.note(label + " replaced");
        }
      });
  run_frames(world, 30);
  EXPECT_EQ(rounds, 2);
  const std::string label = "again, with a name too long to be kept inside the string";
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"13:" + label + " replaced", "14:" + label}))
      << "asked for in frame 13's before_frame";
  EXPECT_EQ(social_events(world),
            (std::vector<std::string>{"init", "init_complete", "activate_app", "cover", "uncover", "cover",
                                      "uncover", "init", "init_complete"}));
  // Record 2 is the activation made inside the init callback: the service already counts as
  // initialised when that callback runs.
  EXPECT_FALSE(args_of(world.service<AnalyticsLog>().records()[2]).contains("before_initialize"));
  EXPECT_EQ(world.clock().time_scale(), 1.0f);
}

TEST_F(SocialTest, CoverAfterInitComesRightAfterTheFirstInitOnly) {
  social.set_cover_after_init(1.0);
  social.init(seen.on_init(), seen.on_hide());
  world.step(kFrame);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"1:init", "1:hide:covered"}));
  EXPECT_EQ(world.clock().time_scale(), 0.0f);
  // Frames 2 to 60 make 59 steps since the cover began in frame 1, one short of a second.
  run_frames(world, 59);
  EXPECT_TRUE(social.covering());
  world.step(kFrame);
  EXPECT_EQ(seen.calls.back(), "61:hide:shown") << "one real second after frame 1";

  social.init(seen.on_init(), seen.on_hide());
  // Frame 62 completes the init and frame 63 leaves room for a cover that must not come.
  run_frames(world, 2);
  EXPECT_EQ(seen.calls.back(), "62:init");
  EXPECT_FALSE(social.covering());
}

TEST_F(SocialTest, ActivatingBeforeInitIsMarked) {
  social.activate_app();
  social.init(nullptr, nullptr);
  social.activate_app();
  world.step(kFrame);
  social.activate_app();
  const auto& records = world.service<AnalyticsLog>().records();
  // The order is activate, init, activate, init_complete, activate, so the activations are records
  // 0, 2 and 4.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(args_of(records[0]), Json({{"before_initialize", true}}));
  EXPECT_EQ(args_of(records[2]), Json({{"before_initialize", true}})) << "init is not complete yet";
  // Once initialised the key is left out altogether, not written as false.
  EXPECT_EQ(args_of(records[4]), Json::object());
}

TEST(Social, StaysInitialisedAcrossASceneReload) {
  World world;
  world.set_scene_builder([](World& w) { w.create("Field"); });
  Social& social = world.service<Social>();
  std::vector<bool> shown;
  social.init(nullptr, [&](bool is_shown) { shown.push_back(is_shown); });
  world.step(kFrame);
  ASSERT_TRUE(social.is_initialized());

  world.load_scene();
  run_frames(world, 2);
  EXPECT_EQ(world.scene_loads(), 2);
  EXPECT_TRUE(social.is_initialized());
  // The same address means the reference taken before the reload can still be used below.
  EXPECT_EQ(&world.service<Social>(), &social);
  social.cover_game(0.0);
  world.step(kFrame);
  EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "still a system of the world after the reload";
}

}  // namespace
}  // namespace fh::test
