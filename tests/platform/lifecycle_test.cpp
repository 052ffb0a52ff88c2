// The order of behaviour hooks across frames, for objects made in each of the ways the game makes them.

#include <gtest/gtest.h>

#include <map>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

using Frames = std::map<int, std::vector<std::string>>;

// One scenario: setup prepares the world before any frame runs, and expected maps frame numbers to
// the exact events of that frame. Frames left out of the map are not checked. The map must not be
// empty, because the test reads its last key.
struct LifecycleCase {
  const char* name;
  std::function<void(World&)> setup;
  Frames expected;
};

// Options for instantiating a copy switched off, which holds back its created and enabled hooks
// until someone activates it.
Spawn inactive() {
  Spawn spawn;
  spawn.active = false;
  return spawn;
}

// A recorder that does something to the scene on given frames of its own on_frame.
Recorder& spawner(World& world, std::function<void(Recorder&, std::uint64_t)> act) {
  Recorder& r = world.create("Spawner").add<Recorder>();
  // Frames count from 1, so 0 keeps the action from running until the caller picks a frame or
  // calls act_every_frame.
  r.act_on_frame = 0;
  r.act = [act](Recorder& self) { act(self, self.world().clock().frame_count()); };
  return r;
}

// Acting on every frame: act_on_frame is compared with the frame, so keep it moving.
void act_every_frame(Recorder& r) {
  // The old action is copied out first, because the wrapper replaces it in the same field and
  // would otherwise end up calling itself.
  auto inner = r.act;
  r.act = [inner](Recorder& self) {
    inner(self);
    self.act_on_frame = self.world().clock().frame_count() + 1;
  };
  // Starts the chain, with each run then booking the next frame. This has to be called before
  // frame 1, or the comparison never matches and the action never runs.
  r.act_on_frame = 1;
}

class Lifecycle : public testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, HookOrderPerFrame) {
  // The event list is shared between tests, so it is emptied before setup, which can itself record
  // events as frame 0.
  events().clear();
  World world = fixture_world();
  GetParam().setup(world);
  // The map is sorted by frame, so its last key is the number of frames to run.
  const int last = GetParam().expected.rbegin()->first;
  run_frames(world, last);
  for (const auto& [frame, expected] : GetParam().expected)
    EXPECT_EQ(frame_events(frame), expected) << "frame " << frame;
}

// With 1/60 s frames the fixed step of 0.02 s first falls due in frame 2, then once a frame up to frame 6.
const LifecycleCase kCases[] = {
    {"PresentAtStart",
     [](World& world) {
       // The builder runs inside the first step and not here, so the pair's created and enabled
       // events count towards frame 1. No fixed step is due yet, so first is followed directly by
       // frame.
       world.set_scene_builder(
           [](World& w) { w.instantiate(*w.resources().load_template("Recorded/Pair")); });
     },
     {{1,
       {"Parent:created", "Parent:enabled", "Child:created", "Child:enabled", "Parent:first", "Child:first",
        "Parent:frame", "Child:frame", "Parent:late", "Child:late"}},
      {2, {"Parent:fixed", "Child:fixed", "Parent:frame", "Child:frame", "Parent:late", "Child:late"}}}},
    {"InstantiatedMidFrame",
     [](World& world) {
       // The copy is made during the Spawner's own frame hook. Its created and enabled hooks run
       // at once, but it gets no frame or late hook in frame 2. In frame 3 its first hook runs
       // before any fixed step.
       Recorder& r = spawner(world, [](Recorder& self, std::uint64_t frame) {
         if (frame == 2) self.world().instantiate(*self.world().resources().load_template("Recorded/Pair"));
       });
       act_every_frame(r);
     },
     {{2,
       {"Spawner:fixed", "Spawner:frame", "Parent:created", "Parent:enabled", "Child:created",
        "Child:enabled", "Spawner:late"}},
      {3,
       {"Parent:first", "Child:first", "Spawner:fixed", "Parent:fixed", "Child:fixed", "Spawner:frame",
        "Parent:frame", "Child:frame", "Spawner:late", "Parent:late", "Child:late"}}}},
    {"InstantiatedInactiveThenActivated",
     [](World& world) {
       // The handle is filled in frame 2 and used in frame 3. Sharing it lets every copy of the
       // stored action see the same one, and it outlives this setup function.
       auto copy = std::make_shared<Ref<Object>>();
       Recorder& r = spawner(world, [copy](Recorder& self, std::uint64_t frame) {
         if (frame == 2)
           *copy = &self.world().instantiate(*self.world().resources().load_template("Recorded/Pair"),
                                             inactive());
         // Activation is when created and enabled finally run, parent before child. The first hook
         // then waits for frame 4, just as it would for a copy made active in frame 3.
         if (frame == 3) (*copy)->set_active(true);
       });
       act_every_frame(r);
     },
     {{2, {"Spawner:fixed", "Spawner:frame", "Spawner:late"}},
      {3,
       {"Spawner:fixed", "Spawner:frame", "Parent:created", "Parent:enabled", "Child:created",
        "Child:enabled", "Spawner:late"}},
      {4,
       {"Parent:first", "Child:first", "Spawner:fixed", "Parent:fixed", "Child:fixed", "Spawner:frame",
        "Parent:frame", "Child:frame", "Spawner:late", "Parent:late", "Child:late"}}}},
    {"DestroyedMidFrame",
     [](World& world) {
       auto copy = std::make_shared<Ref<Object>>();
       world.set_scene_builder([copy](World& w) {
         *copy = &w.instantiate(*w.resources().load_template("Recorded/Pair"));
         // The Spawner is made after the pair, so within every phase its hooks come after theirs.
         Recorder& r = w.create("Spawner").add<Recorder>();
         // Acts once, without act_every_frame. A second run in frame 3 would go through a handle
         // to a pair that is already gone.
         r.act_on_frame = 2;
         r.act = [copy](Recorder& self) { self.world().destroy(**copy); };
       });
     },
     // Destruction waits for the end of the frame: the doomed pair still gets its late step.
     {{2,
       {"Parent:fixed", "Child:fixed", "Spawner:fixed", "Parent:frame", "Child:frame", "Spawner:frame",
        "Parent:late", "Child:late", "Spawner:late", "Child:disabled", "Parent:disabled", "Child:destroyed",
        "Parent:destroyed"}},
      {3, {"Spawner:fixed", "Spawner:frame", "Spawner:late"}}}},
    {"DisabledBehaviourWaitsForItsEnable",
     [](World& world) {
       Object& o = world.create("Quiet");
       Recorder& quiet = o.add<Recorder>();
       quiet.set_enabled(false);  // already created: created and enabled ran inside add
       // Enabling happens in the middle of frame 2, so Quiet records enabled there but no late
       // hook. Its first hook, never run so far, comes at the start of frame 3.
       Recorder& r = spawner(world, [q = Ref<Recorder>(quiet)](Recorder&, std::uint64_t frame) {
         if (frame == 2) q->set_enabled(true);
       });
       act_every_frame(r);
     },
     {{2, {"Spawner:fixed", "Spawner:frame", "Quiet:enabled", "Spawner:late"}},
      // Hooks run in creation order, and Quiet was made first.
      {3,
       {"Quiet:first", "Quiet:fixed", "Spawner:fixed", "Quiet:frame", "Spawner:frame", "Quiet:late",
        "Spawner:late"}}}},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scene, Lifecycle, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LifecycleCase>& param) { return param.param.name; });

// No frame is stepped, so everything recorded under frame 0 must have happened inside the
// instantiate call. Each object gets both of its hooks before its child gets any.
TEST(SceneLifecycle, CreatedAndEnabledRunInsideInstantiate) {
  events().clear();
  World world = fixture_world();
  world.instantiate(*world.resources().load_template("Recorded/Pair"));
  EXPECT_EQ(frame_events(0),
            (std::vector<std::string>{"Parent:created", "Parent:enabled", "Child:created", "Child:enabled"}));
}

TEST(SceneLifecycle, DeactivationDisablesChildrenFirstAndReactivationDoesNotCreateAgain) {
  events().clear();
  World world = fixture_world();
  Object& pair = world.instantiate(*world.resources().load_template("Recorded/Pair"));
  // Drops the events of the instantiation, so a created hook that ran again on reactivation would
  // show up in the list.
  events().clear();
  pair.set_active(false);
  pair.set_active(true);
  EXPECT_EQ(frame_events(0), (std::vector<std::string>{"Child:disabled", "Parent:disabled", "Parent:enabled",
                                                       "Child:enabled"}));
}

TEST(SceneLifecycle, ReparentingUnderAnInactiveParentDisables) {
  events().clear();
  World world = fixture_world();
  Object& shelf = world.create("Shelf");
  shelf.set_active(false);
  Object& item = world.create("Item");
  item.add<Recorder>();
  // Moving under the inactive shelf disables the item through its parent and leaves its own flag
  // set. Moving it back to the top level is therefore enough to enable it, with no call to
  // set_active.
  item.transform().set_parent(&shelf.transform());
  EXPECT_FALSE(item.active_in_hierarchy());
  EXPECT_TRUE(item.active_self());
  item.transform().set_parent(nullptr);
  EXPECT_EQ(frame_events(0),
            (std::vector<std::string>{"Item:created", "Item:enabled", "Item:disabled", "Item:enabled"}));
}

TEST(SceneLifecycle, ApplicationPauseAndQuitReachActiveObjectsOnly) {
  events().clear();
  World world = fixture_world();
  world.create("Awake").add<Recorder>();
  Object& asleep = world.create("Asleep");
  asleep.add<Recorder>();
  asleep.set_active(false);
  // Clears the creation events of both objects and the disabled event of Asleep, leaving only what
  // the three application calls cause.
  events().clear();
  world.app_pause(true);
  world.app_pause(false);
  world.app_quit();
  EXPECT_EQ(frame_events(0), (std::vector<std::string>{"Awake:pause", "Awake:resume", "Awake:quit"}));
}

}  // namespace
}  // namespace fh::test
