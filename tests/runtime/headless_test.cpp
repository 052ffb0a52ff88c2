// The headless driver: counted runs step exactly 1/60 s, paced runs step real time, and both leave the
// way a phone app does (pause, then quit).

#include "runtime/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"

namespace fh {
namespace {

class Recorder : public Behaviour {
 public:
  std::vector<std::string> events;
  std::vector<float> deltas;
  /// Raised on this frame of the recorder's own count (0: never), the way Ctrl-C would.
  std::atomic<bool>* stop = nullptr;
  std::size_t stop_on_frame = 0;

 protected:
  void on_frame() override {
    events.push_back("frame");
    deltas.push_back(world().clock().unscaled_delta());
    if (stop && deltas.size() == stop_on_frame) stop->store(true);
  }
  void on_app_pause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  void on_app_quit() override { events.push_back("quit"); }
};

std::vector<std::string> frames_then_leave(std::size_t frames) {
  std::vector<std::string> expected(frames, "frame");
  expected.push_back("pause");
  expected.push_back("quit");
  return expected;
}

TEST(HeadlessRun, CountedRunStepsSixtiethsThenPausesAndQuits) {
  World world;
  auto& recorder = world.create("x").add<Recorder>();
  const std::atomic<bool> stop{false};

  run_headless(world, HeadlessRun{30}, stop);

  EXPECT_EQ(recorder.events, frames_then_leave(30));
  EXPECT_EQ(world.clock().frame_count(), 30u);
  EXPECT_NEAR(world.clock().time(), 0.5, 1e-9);
  for (float delta : recorder.deltas) EXPECT_EQ(delta, static_cast<float>(1.0 / 60.0));
}

TEST(HeadlessRun, StopFlagEndsACountedRunEarlyAndStillLeavesProperly) {
  World world;
  auto& recorder = world.create("x").add<Recorder>();
  std::atomic<bool> stop{false};
  recorder.stop = &stop;
  recorder.stop_on_frame = 3;

  run_headless(world, HeadlessRun{1000}, stop);

  EXPECT_EQ(recorder.events, frames_then_leave(3));
  EXPECT_EQ(world.clock().frame_count(), 3u);
}

// Combines the plants below it on its first frame, as a field does for drawing.
class Batching : public Behaviour {
 protected:
  void on_first_frame() override {
    std::vector<Object*> plants;
    for (Transform* child : transform().children()) plants.push_back(&child->object());
    world().service<StaticBatches>().combine(object(), plants, 4.0f);
  }
};

// Nothing is drawn headless, so nothing is built for drawing: no batch, and every plant left as it is.
// A world stepped by a test itself still batches, for the tests of batching.
TEST(HeadlessRun, CombinesNoBatchesWhereNothingIsDrawn) {
  struct Case {
    const char* name;
    std::function<void(World&)> run;
    bool batched;
  };
  const std::atomic<bool> stop{false};
  const std::vector<Case> cases = {
      {"counted run", [&](World& w) { run_headless(w, HeadlessRun{3}, stop); }, false},
      {"replay's run",
       [&](World& w) {
         int left = 3;
         run_headless(
             w,
             [&]() -> std::optional<double> { return left-- > 0 ? std::optional(1.0 / 60) : std::nullopt; },
             stop);
       },
       false},
      {"stepped by a test",
       [](World& w) {
         for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Object& field = world.create("Field");
    std::vector<MeshRenderer*> plants;
    for (int i = 0; i < 20; ++i) {
      Object& plant = world.create("Plant", &field.transform());
      plant.transform().set_local_position({static_cast<float>(i), 0.0f, 0.0f});
      plant.set_static(true);
      plants.push_back(&plant.add<MeshRenderer>());
      plants.back()->mesh = "strawberry plant";
    }
    field.add<Batching>();
    c.run(world);
    EXPECT_EQ(world.service<StaticBatches>().batches().empty(), !c.batched);
    for (const MeshRenderer* plant : plants) EXPECT_EQ(plant->batched(), c.batched);
  }
}

// Both kinds of run tell their frame hook once after each frame's step, with that step's time.
TEST(HeadlessRun, TellsTheFrameHookOnceAfterEveryFrame) {
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "counted");
    World world;
    auto& recorder = world.create("x").add<Recorder>();
    std::atomic<bool> stop{false};
    recorder.stop = &stop;
    recorder.stop_on_frame = 5;
    std::vector<std::size_t> stepped_when_told;
    HeadlessRun run;
    if (!paced) run.frames = 5;
    run.on_frame = [&](double seconds) {
      EXPECT_GE(seconds, 0.0);
      stepped_when_told.push_back(recorder.deltas.size());
    };

    run_headless(world, run, stop);

    EXPECT_EQ(stepped_when_told, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  }
}

struct PacedCase {
  const char* name;
  int target_frame_rate;
  int paced_rate;
  friend void PrintTo(const PacedCase& c, std::ostream* out) { *out << c.name; }
};

class PacedRun : public testing::TestWithParam<PacedCase> {};

// Each frame waits for its slot and then steps the real time since the last one, so no delta can fall
// short of the period; the clamp bounds it from above.
TEST_P(PacedRun, StepsRealTimeAtTheTargetRateUntilStopped) {
  World world;
  world.clock().set_target_frame_rate(GetParam().target_frame_rate);
  auto& recorder = world.create("x").add<Recorder>();
  std::atomic<bool> stop{false};
  recorder.stop = &stop;
  recorder.stop_on_frame = 4;

  run_headless(world, HeadlessRun{}, stop);

  EXPECT_EQ(recorder.events, frames_then_leave(4));
  const double period = 1.0 / GetParam().paced_rate;
  for (float delta : recorder.deltas) {
    EXPECT_GE(delta, period - 1e-6);
    EXPECT_LE(delta, kMaxPacedFrameSeconds);
  }
}

INSTANTIATE_TEST_SUITE_P(HeadlessRun, PacedRun,
                         testing::Values(PacedCase{"Unset", -1, 60}, PacedCase{"Zero", 0, 60},
                                         PacedCase{"Target240", 240, 240}),
                         [](const testing::TestParamInfo<PacedCase>& param) { return param.param.name; });

}  // namespace
}  // namespace fh
