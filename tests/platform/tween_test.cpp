// Tweens against a fixed frame time: curves, end values, jump arcs, timing in the frame, callbacks, kills,
// destroyed targets and a stopped clock.

#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/log.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Checks how tweens move transforms by stepping worlds in frames of 1/60 s, so progress can be
// counted in whole frames and compared with positions worked out by hand. The curve tests call
// eased() directly; the others create an object, start a move or jump on its transform, step the
// world and read the position back. Starting a tween moves nothing by itself: motion and
// completion callbacks come out of world.step(). The callbacks write to locals captured by
// reference, or destroy, kill and chain, which exposes the order of work inside a frame.
constexpr double kFrame = 1.0 / 60;

// Walks the enum by integer value from 0 to OutBack, so a curve numbered after OutBack would not
// be visited. The ends are compared without tolerance: a sine or cubic formula that rounds to
// nearly 1 at t = 1 fails here.
TEST(Ease, EveryCurveStartsAndLandsExactly) {
  for (int i = 0; i <= static_cast<int>(Ease::OutBack); ++i) {
    const auto e = static_cast<Ease>(i);
    SCOPED_TRACE(EnumNames<Ease>::names[i]);
    EXPECT_EQ(eased(e, 0.0f), 0.0f);
    EXPECT_EQ(eased(e, 1.0f), 1.0f);
    EXPECT_EQ(eased(e, -0.5f), 0.0f) << "time shares outside 0..1 are clamped";
    EXPECT_EQ(eased(e, 2.0f), 1.0f);
    // Each curve moves one way overall: a quarter of the time never lies past three quarters of it.
    EXPECT_LT(eased(e, 0.25f), eased(e, 0.75f));
  }
}

TEST(Ease, CurvesHaveTheirShapes) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // The expected values follow from the curve formulas. InOutQuad is 2t² in its first half, 2 *
  // 0.25² = 0.125, and mirrored in its second, 1 - 0.125 = 0.875. OutCubic at 0.5 is 1 - 0.5³ =
  // 0.875, and OutSine at a third is sin(30°) = 0.5.
  const Case cases[] = {{Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
                        {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},
                        {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::OutCubic, 0.5f, 0.875f},
                        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::OutSine, 1.0f / 3, 0.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(eased(c.ease, c.t), c.expected, 1e-6f) << EnumNames<Ease>::names[static_cast<int>(c.ease)];
  // The back curves leave 0..1 in mid-flight, so only the time share is clamped, not the result of
  // eased().
  EXPECT_GT(eased(Ease::OutBack, 0.7f), 1.05f) << "OutBack overshoots before settling";
  EXPECT_LT(eased(Ease::InBack, 0.2f), 0.0f) << "InBack pulls back first";
}

// One tween case: what to start from the origin, and where the object must be at the end.
struct EndCase {
  const char* name;
  // Returns the tween it started, so that the test can still attach a callback before the first
  // update.
  Tween& (*start)(Transform&);
  Vec3 expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case by name in place of its
  // raw bytes.
  friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class TweenEnd : public testing::TestWithParam<EndCase> {};

// A one-second tween has run for 59/60 s after 59 frames and for its full time after the 60th,
// which is the frame that must complete it. The 30 extra frames show that the position holds, the
// callback is not repeated and the tween has left the running count.
TEST_P(TweenEnd, LandsExactlyOnTheEndValueAndStaysThere) {
  World world;
  Object& item = world.create("Item");
  // No coordinate is zero, so an axis tween that overwrote its neighbours would miss the expected
  // vector: AxisX has to end at (7.77, 0.7, 0.1).
  item.transform().set_local_position({0.3f, 0.7f, 0.1f});
  int completed = 0;
  Tween& tween = GetParam().start(item.transform());
  tween.on_complete([&] { ++completed; });
  run_frames(world, 59);
  EXPECT_EQ(completed, 0) << "a second of tween is not done after 59 frames";
  EXPECT_NE(item.transform().local_position(), GetParam().expected);
  world.step(kFrame);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(item.transform().local_position(), GetParam().expected) << "exactly, not nearly";
  run_frames(world, 30);
  EXPECT_EQ(completed, 1) << "the callback runs once";
  EXPECT_EQ(item.transform().local_position(), GetParam().expected);
  EXPECT_EQ(world.service<Tweens>().running(), 0u);
}

Tween& axis_x(Transform& item) {
  return move_local_axis(item, 0, 7.77f, 1.0f);
}
Tween& axis_y_linear(Transform& item) {
  return move_local_axis(item, 1, -3.1f, 1.0f).ease(Ease::Linear);
}
// OutBack runs past 9.9 and comes back, so this case lands from beyond the end value.
Tween& axis_z_overshooting(Transform& item) {
  return move_local_axis(item, 2, 9.9f, 1.0f).ease(Ease::OutBack);
}
Tween& one_jump(Transform& item) {
  return jump_local(item, {1.1f, 2.2f, -3.3f}, 100, 1, 1.0f);
}
// Three arcs share the second, and the last has to close without leaving any of its height in y,
// which must end at exactly 0.
Tween& three_jumps(Transform& item) {
  return jump_local(item, {-4.4f, 0.0f, 5.5f}, 7, 3, 1.0f).ease(Ease::InOutQuad);
}

const EndCase kEnds[] = {{"AxisX", axis_x, Vec3(7.77f, 0.7f, 0.1f)},
                         {"AxisYLinear", axis_y_linear, Vec3(0.3f, -3.1f, 0.1f)},
                         {"AxisZOvershooting", axis_z_overshooting, Vec3(0.3f, 0.7f, 9.9f)},
                         {"OneJump", one_jump, Vec3(1.1f, 2.2f, -3.3f)},
                         {"ThreeJumpsInOutQuad", three_jumps, Vec3(-4.4f, 0.0f, 5.5f)}};

INSTANTIATE_TEST_SUITE_P(Tweens, TweenEnd, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& param) { return param.param.name; });

// The heights fit one parabola per jump: with f the fraction of the current jump that is done, the
// height is 4f(1 - f) of the power. A quarter of the way through one jump gives 4 * 0.25 * 0.75 =
// 0.75; with two jumps the same quarter is half of the first jump, f = 0.5, so the height is 1.
TEST(Tweens, AJumpArcsToItsPowerAboveTheLineBetweenItsEnds) {
  struct Case {
    const char* name;
    Ease ease;
    int jumps;
    int frames;    // of 1/60 s into a one-second jump
    float share;   // of the way along the line by then
    float height;  // above the line, as a share of the power
  };
  const Case cases[] = {
      {"LinearTopAtHalfTime", Ease::Linear, 1, 30, 0.5f, 1.0f},
      {"LinearQuarterTime", Ease::Linear, 1, 15, 0.25f, 0.75f},
      {"TwoJumpsTopAtQuarter", Ease::Linear, 2, 15, 0.25f, 1.0f},
      {"TwoJumpsTouchDownAtHalf", Ease::Linear, 2, 30, 0.5f, 0.0f},
      // The ease shapes the whole jump: at half time OutQuad is three quarters of the way.
      {"OutQuadAtHalfTime", Ease::OutQuad, 1, 30, 0.75f, 0.75f},
  };
  // The ends differ in y as well, so the arc must be added to a rising line. For LinearQuarterTime
  // the line is at (4.5, 15, 1), and the item is expected at y = 15 + 0.75 * 100 = 90.
  const Vec3 from(2, 10, -4), to(12, 30, 16);
  constexpr float power = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Transform& t = world.create("Item").transform();
    t.set_local_position(from);
    jump_local(t, to, power, c.jumps, 1.0f).ease(c.ease);
    run_frames(world, c.frames);
    const Vec3 line = from + (to - from) * c.share;
    EXPECT_NEAR(t.local_position().x, line.x, 1e-3f);
    EXPECT_NEAR(t.local_position().z, line.z, 1e-3f);
    EXPECT_NEAR(t.local_position().y, line.y + c.height * power, 1e-3f);
  }
}

// The parent's scale of 0.01 shrinks both the arc and the distance: the local height of 100 is 1
// world unit, and the local x of 100 ends at 50 + 100 * 0.01 = 51.
TEST(Tweens, JumpsAreInLocalUnitsOfTheParent) {
  World world;
  Object& bin = world.create("Bin");
  bin.transform().set_local_scale(Vec3(0.01f));
  bin.transform().set_position({50, 0, 0});
  Transform& item = world.create("Item", &bin.transform()).transform();
  jump_local(item, {100, 0, 0}, 100, 1, 1.0f).ease(Ease::Linear);
  run_frames(world, 30);
  EXPECT_NEAR(item.local_position().y, 100.0f, 1e-3f);
  EXPECT_NEAR(item.position().y, 1.0f, 1e-4f);
  run_frames(world, 30);
  EXPECT_NEAR(item.position().x, 51.0f, 1e-4f);
}

// Each axis tween may write only its own coordinate; if one wrote back the whole position it
// started from, it would undo the other. After 15 frames, 0.25 s, x is a quarter of the way to 6
// and z is halfway to -3, because its tween lasts half as long.
TEST(Tweens, TwoAxisTweensOnOneTransformRunTogether) {
  World world;
  Transform& t = world.create("Item").transform();
  move_local_axis(t, 0, 6.0f, 1.0f).ease(Ease::Linear);
  move_local_axis(t, 2, -3.0f, 0.5f).ease(Ease::Linear);
  run_frames(world, 15);
  EXPECT_NEAR(t.local_position().x, 1.5f, 1e-4f);
  EXPECT_NEAR(t.local_position().z, -1.5f, 1e-4f);
  EXPECT_EQ(t.local_position().y, 0.0f);
  run_frames(world, 45);
  EXPECT_EQ(t.local_position(), Vec3(6.0f, 0.0f, -3.0f));
}

// Starts a linear one-second move of x from 0 to 60 (one unit a frame) at a chosen point of a frame.
class Starter : public Behaviour {
 public:
  enum class When { Frame, Late };
  When when = When::Frame;
  // Compared with the clock's frame count, which already reads 2 while the hooks of the second
  // step run.
  std::uint64_t on_frame_number = 0;

 protected:
  void on_frame() override {
    if (when == When::Frame) maybe_start();
  }
  void on_late_frame() override {
    if (when == When::Late) maybe_start();
  }

 private:
  // The count matches in a single frame, so the tween is started once although the hooks run in
  // every frame.
  void maybe_start() {
    if (world().clock().frame_count() == on_frame_number)
      move_local_axis(transform(), 0, 60.0f, 1.0f).ease(Ease::Linear);
  }
};

// The tween pass lies between the frame hooks and the late-frame hooks. A move started in
// on_frame() is therefore updated in the same frame and gains a full 1/60 s, one unit; one started
// in on_late_frame() has missed that pass and still stands at 0.
TEST(Tweens, ATweenTakesItsFirstUpdateInTheNextTweenPassWithTheWholeFrame) {
  struct Case {
    const char* name;
    Starter::When when;
    float x_after_frame_2;
  };
  const Case cases[] = {{"FromAFrameHook", Starter::When::Frame, 1.0f},
                        {"FromALateFrameHook", Starter::When::Late, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Starter& starter = world.create("Item").add<Starter>();
    starter.when = c.when;
    starter.on_frame_number = 2;
    run_frames(world, 2);
    EXPECT_NEAR(starter.transform().local_position().x, c.x_after_frame_2, 1e-4f);
  }

  World world;
  Transform& t = world.create("Item").transform();
  move_local_axis(t, 0, 60.0f, 1.0f).ease(Ease::Linear);
  t.set_local_position({30, 0, 0});  // between steps: the tween starts from where it is at its first update
  world.step(kFrame);
  // From 30 to 60 in 60 frames is half a unit a frame, hence 30.5. A start value taken when the
  // tween was created would give 1 instead.
  EXPECT_NEAR(t.local_position().x, 30.5f, 1e-4f);
}

// The callback runs in the middle of the tween pass, so starting and killing tweens there must not
// upset the pass. The kill takes effect at once, while the destroy waits for the end of the frame.
TEST(Tweens, ACompletionCallbackMayChainTweensKillOthersAndDestroyThings) {
  World world;
  Object& item = world.create("Item");
  Object& other = world.create("Other");
  Object& doomed = world.create("Doomed");
  const Ref<Object> doomed_ref = doomed;
  // Lasts two seconds, so it is still under way when the callback kills it after half a second.
  Tween& others = move_local_axis(other.transform(), 0, 10.0f, 2.0f);
  const TweenHandle others_handle = others.handle();
  bool back_done = false;
  move_local_axis(item.transform(), 1, 5.0f, 0.5f).on_complete([&] {
    world.destroy(doomed);
    others_handle.kill();
    move_local_axis(item.transform(), 1, 0.0f, 0.5f).ease(Ease::Linear).on_complete([&] {
      back_done = true;
    });
  });
  run_frames(world, 30);
  EXPECT_EQ(item.transform().local_position().y, 5.0f);
  EXPECT_FALSE(doomed_ref) << "destroyed at the end of the callback's frame";
  EXPECT_FALSE(others_handle.active());
  const float other_x = other.transform().local_position().x;
  world.step(kFrame);
  // The chained move covers 5 units in 30 frames, so one frame takes y from 5 to about 4.833. The
  // 29 frames that follow complete it.
  EXPECT_NEAR(item.transform().local_position().y, 5.0f - 5.0f / 30, 1e-4f)
      << "the chained tween starts in the next frame's pass";
  EXPECT_EQ(other.transform().local_position().x, other_x) << "a killed tween stands where it was";
  run_frames(world, 29);
  EXPECT_TRUE(back_done);
  EXPECT_EQ(item.transform().local_position().y, 0.0f);
}

// Ten frames at one unit a frame leave x at 10. The 60 frames after the kill would have been
// enough to finish the move and run its callback.
TEST(Tweens, AKilledTweenStopsWhereItStandsWithoutItsCallback) {
  World world;
  Transform& t = world.create("Item").transform();
  bool completed = false;
  Tween& tween = move_local_axis(t, 0, 60.0f, 1.0f).ease(Ease::Linear).on_complete([&] { completed = true; });
  const TweenHandle handle = tween.handle();
  move_local_axis(t, 2, 60.0f, 1.0f).ease(Ease::Linear);
  run_frames(world, 10);
  tween.kill();
  EXPECT_FALSE(tween.active());
  EXPECT_FALSE(handle.active());
  run_frames(world, 60);
  EXPECT_FALSE(completed);
  EXPECT_NEAR(t.local_position().x, 10.0f, 1e-4f);
  EXPECT_EQ(t.local_position().z, 60.0f) << "the other tween of the transform ran on";

  // Its storage goes to a later tween; the old handle still reads as ended.
  move_local_axis(t, 0, 0.0f, 1.0f);
  EXPECT_FALSE(handle.active());
  EXPECT_EQ(world.service<Tweens>().running(), 1u);
  // The return value is the number of tweens ended, so a second call on the same transform finds
  // none.
  EXPECT_EQ(kill_tweens(t), 1);
  EXPECT_EQ(kill_tweens(t), 0);
}

// Covers a target destroyed through its parent, one destroyed directly, and one destroyed from
// inside the tween pass. None of their callbacks may run, as they could refer to objects that are
// gone.
TEST(Tweens, ATweenWhoseTransformIsDestroyedIsDroppedWithoutItsCallback) {
  World world;
  Object& parent = world.create("Parent");
  Object& child = world.create("Child", &parent.transform());
  Object& keeper = world.create("Keeper");
  int callbacks = 0;
  jump_local(child.transform(), {0, 0, 10}, 5, 1, 1.0f).on_complete([&] { ++callbacks; });
  move_local_axis(parent.transform(), 0, 10.0f, 1.0f).on_complete([&] { ++callbacks; });
  // A callback that destroys the target of a tween that runs later in the same pass.
  Object& late = world.create("Late");
  // The zero duration makes this complete in the first pass, before the tween on Late, which was
  // started after it, has its turn.
  move_local_axis(keeper.transform(), 0, 1.0f, 0.0f).on_complete([&] { world.destroy(late); });
  move_local_axis(late.transform(), 0, 1.0f, 1.0f).on_complete([&] { ++callbacks; });
  run_frames(world, 10);
  world.destroy(parent);
  // With the 10 frames before, this runs well past the one-second durations, so a tween that had
  // survived its target would have completed by now.
  run_frames(world, 80);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(world.service<Tweens>().running(), 0u);
  EXPECT_EQ(keeper.transform().local_position().x, 1.0f);
}

// NaN is the awkward case: comparisons such as elapsed >= NaN are false, so a plain test for the
// end would never succeed and the tween would run for ever.
TEST(Tweens, ZeroNegativeOrNanDurationsCompleteAtTheFirstUpdate) {
  for (const float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(duration);
    World world;
    Transform& t = world.create("Item").transform();
    int completed = 0;
    jump_local(t, {1, 2, 3}, 50, 2, duration).on_complete([&] { ++completed; });
    EXPECT_EQ(completed, 0) << "nothing happens before the update";
    world.step(kFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(t.local_position(), Vec3(1, 2, 3));
  }
}

// The 120 stopped frames add no progress: x stays at 30 and needs exactly the 30 frames after the
// restart to reach 60.
TEST(Tweens, TimeScaleZeroHoldsEveryTweenUntilTimeRuns) {
  World world;
  Transform& t = world.create("Item").transform();
  bool instant_done = false;
  move_local_axis(t, 0, 60.0f, 1.0f).ease(Ease::Linear);
  run_frames(world, 30);
  world.clock().set_time_scale(0.0f);
  move_local_axis(t, 1, 5.0f, 0.0f).on_complete([&] { instant_done = true; });
  run_frames(world, 120);
  EXPECT_NEAR(t.local_position().x, 30.0f, 1e-3f);
  EXPECT_FALSE(instant_done) << "not even a zero-length tween completes while time stands";
  world.clock().set_time_scale(1.0f);
  run_frames(world, 30);
  EXPECT_TRUE(instant_done);
  EXPECT_EQ(t.local_position(), Vec3(60.0f, 5.0f, 0.0f));
}

TEST(Tweens, BadArgumentsAreReportedAndMoveNothingUnexpected) {
  World world;
  Transform& t = world.create("Bale").transform();
  // Has to exist before the bad calls, since it is searched for the messages they log.
  log::Capture capture;
  bool completed = false;
  // Valid axes are 0 to 2. The refused call still returns a Tween, so chained calls such as
  // on_complete() work on it, but it is inactive and its callback never runs.
  Tween& tween = move_local_axis(t, 3, 9.0f, 1.0f).on_complete([&] { completed = true; });
  EXPECT_FALSE(tween.active());
  EXPECT_TRUE(capture.contains("Bale"));
  EXPECT_TRUE(capture.contains("axis 3"));
  // Unlike the bad axis, a negative jump count still moves the item: after half the time x is 2 of
  // 4, and y stays at 0 where one jump would be at its top of 100.
  jump_local(t, {4, 0, 0}, 100, -2, 1.0f).ease(Ease::Linear);
  EXPECT_TRUE(capture.contains("-2 jumps"));
  run_frames(world, 30);
  EXPECT_FALSE(completed);
  EXPECT_NEAR(t.local_position().y, 0.0f, 1e-4f) << "negative jumps are a straight move";
  EXPECT_NEAR(t.local_position().x, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace fh::test
