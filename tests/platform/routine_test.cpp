// Stepped routines and delayed calls against a fixed frame time.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Frames on which each step of a routine ran.
struct Steps {
  std::vector<std::uint64_t> frames;
  bool ended = false;    // the body ran to its end
  bool unwound = false;  // the coroutine frame was destroyed (ended or stopped)
};

// Its destructor runs when the body returns and also when a suspended coroutine is destroyed,
// which is how a stop from outside becomes visible. A routine whose body never began has no guard,
// so unwound stays false for it.
struct Unwind {
  Steps* steps;
  ~Unwind() { steps->unwound = true; }
};

class Stepper : public Behaviour {
 public:
  // Sets ended only on the last line, so a routine cut short leaves ended false while unwound
  // turns true.
  Routine frames_then_seconds(Steps& s, double seconds) {
    Unwind guard{&s};
    s.frames.push_back(world().clock().frame_count());
    co_await next_frame();
    s.frames.push_back(world().clock().frame_count());
    co_await wait_seconds(seconds);
    s.frames.push_back(world().clock().frame_count());
    s.ended = true;
  }
  // Records one entry at the start and one for each frame it lives through, so the number of
  // entries tells when it was stopped. It has no end of its own.
  Routine forever(Steps& s) {
    Unwind guard{&s};
    for (;;) {
      s.frames.push_back(world().clock().frame_count());
      co_await next_frame();
    }
  }
  // Each wait is counted from the frame that resumed the routine, not from a fixed timetable, so a
  // late frame pushes the later steps back too.
  Routine every(Steps& s, double seconds) {
    Unwind guard{&s};
    for (;;) {
      s.frames.push_back(world().clock().frame_count());
      co_await wait_seconds(seconds);
    }
  }
  void Ring() { rings.push_back(world().clock().frame_count()); }
  std::vector<std::uint64_t> rings;
};

struct TimingCase {
  const char* name;
  double frame_seconds;
  double wait;
  // For example, with frames of 1/60 s and a wait of 0.5 s: frame 1 at the start, frame 2 after
  // the next-frame wait, then 2/60 + 30/60 = 32/60, which is frame 32.
  std::vector<std::uint64_t> expected;  // frames of the three steps
};

class RoutineTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(RoutineTiming, StepsLandOnTheExpectedFrames) {
  const TimingCase& c = GetParam();
  World world;
  Stepper& owner = world.create("Owner").add<Stepper>();
  Steps steps;
  world.step(c.frame_seconds);  // the routine starts after frame 1, as from a hook of that frame
  owner.start_routine(owner.frames_then_seconds(steps, c.wait));
  // Carries on to frame 41, past the latest expected step in frame 32, so that each routine has
  // ended before the checks.
  run_frames(world, 40, c.frame_seconds);
  EXPECT_EQ(steps.frames, c.expected);
  EXPECT_TRUE(steps.ended);
  EXPECT_TRUE(steps.unwound);
}

// Started in frame 1; the next-frame wait resumes in frame 2 (time 2/60); a wait of s then ends in the first
// frame whose time has reached 2/60 + s.
const TimingCase kTimings[] = {
    {"WaitShorterThanAFrame", 1.0 / 60, 0.001, {1, 2, 3}},
    {"WaitOfExactlyOneFrame", 1.0 / 60, 1.0 / 60, {1, 2, 3}},
    {"WaitLongerThanAFrame", 1.0 / 60, 0.5, {1, 2, 32}},
    {"WaitOfZeroStillYieldsAFrame", 1.0 / 60, 0.0, {1, 2, 3}},
    {"FrameLongerThanTheWait", 0.6, 0.25, {1, 2, 3}},
    {"FrameShorterThanTheWaitByAHair", 0.1, 0.3, {1, 2, 5}},
};

INSTANTIATE_TEST_SUITE_P(Routine, RoutineTiming, testing::ValuesIn(kTimings),
                         [](const testing::TestParamInfo<TimingCase>& param) { return param.param.name; });

TEST(Routine, FirstStepRunsInsideTheStartCall) {
  World world;
  Stepper& owner = world.create("Owner").add<Stepper>();
  Steps steps;
  // No step of the world follows, so the single entry can only have been made inside
  // start_routine; it is 0 because no frame has run yet.
  owner.start_routine(owner.forever(steps));
  EXPECT_EQ(steps.frames, (std::vector<std::uint64_t>{0}));
}

// Tells stops that act at once from stops that wait for the end of a frame, by counting steps. The
// start gives one and the two frames before the stop two more, so 3 means stopped at once, 4 means
// one more routine pass ran, and 6 means it was never stopped.
TEST(Routine, EndsWithItsOwnersObject) {
  struct StopCase {
    const char* name;
    std::function<void(World&, Stepper&)> stop;
    std::size_t steps;  // started in frame 0, two frames run, then the stop, then three more frames
    bool keeps_running;
  };
  const StopCase cases[] = {
      // A destroy lands at the end of the frame it was asked in, after that frame's routine pass.
      {"destroyed", [](World& w, Stepper& s) { w.destroy(s.object()); }, 4, false},
      {"deactivated", [](World&, Stepper& s) { s.object().set_active(false); }, 3, false},
      {"parent deactivated", [](World&, Stepper& s) { s.transform().parent()->object().set_active(false); },
       3, false},
      {"behaviour destroyed", [](World& w, Stepper& s) { w.destroy(s); }, 4, false},
      {"behaviour disabled only", [](World&, Stepper& s) { s.set_enabled(false); }, 6, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& parent = world.create("Parent");
    // The owner sits under a parent so that one case can deactivate it from above, without
    // touching its own active flag.
    Stepper& owner = world.create("Owner", &parent.transform()).add<Stepper>();
    Steps steps;
    owner.start_routine(owner.forever(steps));
    run_frames(world, 2);
    c.stop(world, owner);
    run_frames(world, 3);
    EXPECT_EQ(steps.frames.size(), c.steps);
    // Checked while the world still lives, so the unwinding is due to the stop and not to the
    // world being torn down.
    EXPECT_EQ(steps.unwound, !c.keeps_running) << "its locals are released when it is stopped";
  }
}

TEST(Routine, StartedOnAnotherBehaviourBelongsToThatOne) {
  World world;
  Stepper& maker = world.create("Maker").add<Stepper>();
  Stepper& owner = world.create("Owner").add<Stepper>();
  Steps steps;
  // The coroutine's body runs as a member of maker, but the behaviour whose start_routine is
  // called decides how long it lives.
  owner.start_routine(maker.forever(steps));
  // Deactivating leaves the maker in existence, so the body can still use its world() in the
  // frames that follow.
  maker.object().set_active(false);
  run_frames(world, 3);
  EXPECT_FALSE(steps.unwound) << "the maker going inactive does not stop a routine it does not own";
  // One step at the start and one in each of the three frames.
  EXPECT_EQ(steps.frames.size(), 4u);
  owner.object().set_active(false);
  // No frame is run in between: deactivating the owner destroys the routine within the set_active
  // call.
  EXPECT_TRUE(steps.unwound);
}

TEST(Routine, NotStartedOnAnInactiveObject) {
  log::Capture log;
  World world;
  Stepper& owner = world.create("Sleeper").add<Stepper>();
  owner.object().set_active(false);
  Steps steps;
  // Calling forever only creates the routine; its body would begin in start_routine, which
  // declines here and logs the reason.
  owner.start_routine(owner.forever(steps));
  EXPECT_TRUE(steps.frames.empty());
  EXPECT_TRUE(log.contains("Sleeper is inactive"));
}

TEST(Routine, DeactivatingItsOwnObjectFromInsideEndsItAtTheSuspension) {
  class SelfStopper : public Behaviour {
   public:
    Routine run(Steps& s) {
      Unwind guard{&s};
      s.frames.push_back(world().clock().frame_count());
      co_await next_frame();
      // The coroutine is running at this point, so its frame cannot be destroyed yet. The body
      // goes on to record frame 1, and the stop takes effect at the next co_await.
      object().set_active(false);
      s.frames.push_back(world().clock().frame_count());
      co_await next_frame();
      // A marker for a step that should not happen: only four frames are run, so 99 cannot be a
      // real frame number.
      s.frames.push_back(99);
    }
  };
  World world;
  SelfStopper& owner = world.create("Owner").add<SelfStopper>();
  Steps steps;
  owner.start_routine(owner.run(steps));
  run_frames(world, 4);
  EXPECT_EQ(steps.frames, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_TRUE(steps.unwound);
}

// Notes where the routine's coroutine frame lives, and goes on without suspending.
struct FrameAt {
  const void** at;
  // Has to be false, since await_suspend, the one place where the handle is passed in, is skipped
  // for an awaiter that is ready.
  bool await_ready() const noexcept { return false; }
  // Returning false resumes the coroutine at once, so looking up the address costs no frame and
  // changes no timing.
  bool await_suspend(Routine::Handle h) const noexcept {
    *at = h.address();
    return false;
  }
  void await_resume() const noexcept {}
};

class Framed : public Behaviour {
 public:
  // Stores the address during its first step, that is before start_routine returns, so the caller
  // can read it right away. If the routine is never started, the caller's pointer keeps its null.
  Routine small(const void*& at, int frames) {
    co_await FrameAt{&at};
    for (int i = 0; i < frames; ++i) co_await next_frame();
  }
  // As small, with a buffer kept across its waits: a frame some hundreds of bytes larger.
  Routine large(const void*& at, int frames) {
    // Used before and after each suspension, so it has to live in the coroutine frame and makes
    // that frame at least 512 bytes larger than it would be without it.
    std::array<unsigned char, 512> buffer{};
    co_await FrameAt{&at};
    for (int i = 0; i < frames; ++i) {
      ++buffer[static_cast<std::size_t>(i) % buffer.size()];
      co_await next_frame();
    }
    // Reading the buffer after the last wait keeps it needed until the end.
    sum += buffer[0];
  }
  int sum = 0;
};

/// Holds one heap block of each size a coroutine frame of these tests may have, so that a frame given
/// back to the heap rather than kept would be taken by one of them.
struct HeapBlocks {
  // The blocks occupy the heap only as long as this object lives, so a test holds it in a named
  // local until its comparisons are done.
  std::vector<std::unique_ptr<char[]>> held;
  HeapBlocks() {
    // Makes 128 blocks, of 16, 32 and so on up to 2048 bytes.
    for (std::size_t size = 16; size <= 2048; size += 16) held.push_back(std::make_unique<char[]>(size));
  }
};

/// Where the frame of a small routine run to its end lived: the next small routine made takes it.
const void* finished_small(World& world, Framed& owner) {
  const void* at = nullptr;
  // With a single next-frame wait the routine ends in the first of the two frames below, so its
  // memory is free again when this returns.
  owner.start_routine(owner.small(at, 1));
  run_frames(world, 2);
  // The routine is gone by now: the address is good for comparing only, not for reading through.
  return at;
}

TEST(RoutineFrames, AFinishedRoutinesFrameGoesToTheNextOfTheSameSize) {
  World world;
  Framed& owner = world.create("Owner").add<Framed>();
  const void* small_frame = finished_small(world, owner);
  ASSERT_NE(small_frame, nullptr);
  {
    // Taken after the small routine ended and before the next one is made. Had its frame gone back
    // to the heap, one of these blocks could now sit there and the comparison below would fail.
    const HeapBlocks heap;
    const void* large_frame = nullptr;
    // The only frame known to be free here is too small, so this one needs memory of its own.
    owner.start_routine(owner.large(large_frame, 1));
    EXPECT_NE(large_frame, small_frame) << "a larger routine does not take a smaller one's frame";
    const void* next_small = nullptr;
    owner.start_routine(owner.small(next_small, 1));
    EXPECT_EQ(next_small, small_frame) << "kept for a routine of its size";
    run_frames(world, 2);  // both end

    // The same guard again, for the two frames that were given back when both routines ended.
    const HeapBlocks more_heap;
    const void* next_large = nullptr;
    // Large is asked for before small, the reverse of the order in which small frames were first
    // made, so a match shows selection by size and not by turn.
    owner.start_routine(owner.large(next_large, 1));
    EXPECT_EQ(next_large, large_frame) << "each size keeps its own frames";
    const void* small_again = nullptr;
    owner.start_routine(owner.small(small_again, 1));
    EXPECT_EQ(small_again, small_frame);
  }
}

TEST(RoutineFrames, RoutinesEndedBeforeTheirEndGiveTheirFramesBack) {
  // Each way makes one small routine and ends it early; it reports the frame the routine ran in (none
  // when it never ran).
  struct EndCase {
    const char* name;
    std::function<const void*(World&)> end;
  };
  const EndCase cases[] = {
      {"stopped by deactivating its object",
       [](World& world) {
         const void* at = nullptr;
         Framed& other = world.create("Other").add<Framed>();
         // A thousand frames is far more than the one frame run here, so the routine cannot reach
         // its own end first.
         other.start_routine(other.small(at, 1000));
         run_frames(world, 1);
         other.object().set_active(false);
         return at;
       }},
      {"stopped by destroying its object",
       [](World& world) {
         const void* at = nullptr;
         Framed& other = world.create("Other").add<Framed>();
         other.start_routine(other.small(at, 1000));
         // The destroy takes effect at the end of a frame, so the step after it is needed for the
         // routine to be released.
         world.destroy(other.object());
         run_frames(world, 1);
         return at;
       }},
      {"dropped with its world",
       [](World&) {
         const void* at = nullptr;
         // This world dies when the lambda returns, with the routine still waiting in it. The
         // frame is then expected back in a routine of the outer world, so kept frames are shared
         // between worlds.
         World other_world;
         Framed& other = other_world.create("Other").add<Framed>();
         other.start_routine(other.small(at, 1000));
         run_frames(other_world, 1);
         return at;
       }},
      {"never started: its owner was inactive",
       [](World& world) {
         log::Capture log;
         const void* at = nullptr;
         Framed& other = world.create("Other").add<Framed>();
         // The call to small still creates a coroutine, though its body never runs. The address
         // therefore stays null and only the reuse check applies to this case.
         other.object().set_active(false);
         other.start_routine(other.small(at, 1000));
         return at;
       }},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Framed& owner = world.create("Owner").add<Framed>();
    // Puts one free frame of a known address in place, which the routine of the case should take
    // and then give back.
    const void* small_frame = finished_small(world, owner);
    if (const void* ran_in = c.end(world)) {
      EXPECT_EQ(ran_in, small_frame) << "it took the frame the finished one left";
    }
    // Taken after the early end, so that a frame released to the heap would be claimed by a block
    // before the next routine asks for memory.
    const HeapBlocks heap;
    const void* next = nullptr;
    owner.start_routine(owner.small(next, 1));
    EXPECT_EQ(next, small_frame) << "the routine ended early gave its frame back";
  }
}

TEST(TimeScale, ZeroStopsFixedStepsWaitsAndDelayedCallsButNotFrames) {
  events().clear();
  World world;
  world.create("Watch").add<Recorder>();
  Stepper& owner = world.create("Owner").add<Stepper>();
  Steps framed, timed;
  owner.start_routine(owner.forever(framed));
  owner.start_routine(owner.every(timed, 0.05));
  owner.invoke("Ring", &Stepper::Ring, 0.05f);
  world.clock().set_time_scale(0.0f);
  // Drops the hooks recorded while the objects were set up, leaving only events of the frames run
  // at time scale 0.
  events().clear();
  run_frames(world, 30);

  EXPECT_EQ(world.clock().time(), 0.0);
  EXPECT_EQ(std::count(events().begin(), events().end(), "30:Watch:frame"), 1);
  EXPECT_EQ(std::count_if(events().begin(), events().end(),
                          [](const std::string& e) { return e.ends_with(":fixed"); }),
            0);
  // One step in the start call and one in each of 30 frames.
  EXPECT_EQ(framed.frames.size(), 31u) << "frame waits go on at time scale 0";
  // The single entry is the first step, made inside start_routine; its wait of 0.05 s has not
  // moved.
  EXPECT_EQ(timed.frames.size(), 1u);
  EXPECT_TRUE(owner.rings.empty());

  world.clock().set_time_scale(1.0f);
  run_frames(world, 4);
  EXPECT_EQ(timed.frames.size(), 2u);
  // The 0.05 s begin to count in frame 31: frames 31, 32 and 33 add 3/60 = 0.05 s. The routine
  // resumes then as well, and its next wait is not over by frame 34, which gives it two entries.
  EXPECT_EQ(owner.rings, (std::vector<std::uint64_t>{33}));
}

TEST(TimeScale, DeltaIsScaledAndTheFixedStepInsideFixedHooks) {
  class Probe : public Behaviour {
   public:
    std::vector<float> fixed, frame;

   protected:
    // Asks the same delta() as on_frame does, yet expects the fixed step of 0.02 s here: the
    // answer depends on which kind of hook is running.
    void on_fixed_step() override { fixed.push_back(world().clock().delta()); }
    void on_frame() override { frame.push_back(world().clock().delta()); }
  };
  World world;
  Probe& probe = world.create("Probe").add<Probe>();
  world.clock().set_time_scale(0.5f);
  run_frames(world, 12, 0.1);
  EXPECT_FLOAT_EQ(probe.frame.back(), 0.05f);
  EXPECT_FLOAT_EQ(probe.fixed.back(), 0.02f);
  // 12 frames of 0.05 s scaled time owe 30 steps of 0.02 s.
  EXPECT_EQ(probe.fixed.size(), 30u);
  EXPECT_FLOAT_EQ(world.clock().unscaled_delta(), 0.1f);
}

TEST(FixedStep, CatchUpAfterALongFrameIsCapped) {
  class Counter : public Behaviour {
   public:
    int steps = 0;

   protected:
    void on_fixed_step() override { ++steps; }
  };
  World world;
  Counter& counter = world.create("Counter").add<Counter>();
  world.step(5.0);
  // 0.333 / 0.02 is 16.65, so 16 whole steps run although the frame lasted 5 s.
  EXPECT_EQ(counter.steps, 16) << "at most 0.333 s of fixed steps per frame";
  counter.steps = 0;
  run_frames(world, 60);
  // Sixty frames make one second, or 50 steps. Even with the 0.013 s left over from the capped
  // frame, 1.013 / 0.02 gives no 51st step.
  EXPECT_EQ(counter.steps, 50) << "the dropped time is not replayed later";
}

TEST(DelayedCall, RunsOnceWhenDueEvenWhileDisabledButNotAfterDestroy) {
  World world;
  Stepper& a = world.create("A").add<Stepper>();
  Stepper& b = world.create("B").add<Stepper>();
  world.step(1.0 / 60);
  a.invoke("Ring", &Stepper::Ring, 2.0f);
  b.invoke("Ring", &Stepper::Ring, 2.0f);
  // A is both disabled and deactivated. Deactivating would end a routine, but a delayed call still
  // comes.
  a.set_enabled(false);
  a.object().set_active(false);
  world.destroy(b.object());
  log::Capture log;
  log::set_level(log::Level::Info);
  // Runs on to frame 201, so a repeat in the 80 frames after 121 would appear in the list.
  run_frames(world, 200);
  // Asked at time 1/60: due at 2 + 1/60, which frame 121 reaches.
  EXPECT_EQ(a.rings, (std::vector<std::uint64_t>{121}));
  EXPECT_TRUE(log.contains("delayed call Ring on A"));
}

}  // namespace
}  // namespace fh::test
