// Liveness, deferred destruction, scene reloads, look-ups and the random source.

#include <gtest/gtest.h>

#include <set>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Checks when objects and components stop existing, how a scene reload treats them, how look-ups
// choose, and how random numbers are drawn. Destruction is requested first and carried out when
// the world is stepped, so the liveness tests hold a Ref, call destroy() and read the Ref again
// after a step. Tests that compare the order of hooks read a shared event log filled by Recorder,
// and clear it first because other tests write to it too. Log entries start with the frame number,
// which is how one frame's hooks are picked out.
class Marker : public Behaviour {};
// Derives from Marker so that a look-up by the base type has a derived component to find.
class Special : public Marker {};

// Destroying the parent must end refs to the child, its transform and its component too. The ref
// to the base class is made from another ref, and has to follow the same lifetime.
TEST(Liveness, RefsReadAsNoneOnlyAfterTheFrameOfTheDestroy) {
  World world;
  Object& doomed = world.create("Doomed");
  Object& child = world.create("Child", &doomed.transform());
  Marker& marker = child.add<Marker>();
  const Ref<Object> object_ref = doomed;
  const Ref<Transform> transform_ref = child.transform();
  const Ref<Marker> component_ref = marker;
  const Ref<Behaviour> base_ref = component_ref;

  world.destroy(doomed);
  EXPECT_TRUE(object_ref && transform_ref && component_ref && base_ref) << "still there until the frame ends";
  EXPECT_TRUE(doomed.destroying());
  world.step(1.0 / 60);
  EXPECT_FALSE(object_ref);
  EXPECT_FALSE(transform_ref) << "children go with their parent";
  EXPECT_FALSE(component_ref);
  EXPECT_FALSE(base_ref);
  EXPECT_EQ(component_ref.get(), nullptr);
  EXPECT_EQ(world.object_count(), 0u);
}

// Fresh is created once the step has really removed Old, so it can take over the freed slot. The
// old ref must neither come alive again nor compare equal to a ref to the newcomer.
TEST(Liveness, ANewObjectInAFreedSlotIsNotTheOldOne) {
  World world;
  Ref<Object> old = world.create("Old");
  world.destroy(*old);
  world.step(1.0 / 60);
  Object& fresh = world.create("Fresh");
  EXPECT_FALSE(old);
  EXPECT_FALSE(old == Ref<Object>(fresh));
}

// The component is destroyed before its first frame, yet it still gets that frame's hooks;
// disabled and destroyed follow after the late hook.
TEST(Liveness, DestroyingAComponentLeavesItsObject) {
  events().clear();
  World world;
  Object& o = world.create("Host");
  Recorder& r = o.add<Recorder>();
  const Ref<Recorder> ref = r;
  world.destroy(r);
  world.step(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.get<Recorder>(), nullptr);
  EXPECT_EQ(world.object_count(), 1u);
  EXPECT_EQ(frame_events(1), (std::vector<std::string>{"Host:first", "Host:frame", "Host:late",
                                                       "Host:disabled", "Host:destroyed"}));
}

// The child is marked twice, once through its parent and once by itself, but must be torn down a
// single time. The second step shows that no hook list still holds it.
TEST(Liveness, DestroyingAParentAndItsChildInOneFrameRunsTheChildsHooksOnce) {
  events().clear();
  World world;
  Object& parent = world.create("Parent");
  Object& child = world.create("Child", &parent.transform());
  child.add<Recorder>();
  world.create("Bystander").add<Recorder>();
  world.destroy(parent);
  world.destroy(child);
  world.step(1.0 / 60);
  EXPECT_EQ(std::count(events().begin(), events().end(), "1:Child:destroyed"), 1);
  EXPECT_EQ(world.object_count(), 1u);
  world.step(1.0 / 60);
  EXPECT_EQ(frame_events(2),
            (std::vector<std::string>{"Bystander:fixed", "Bystander:frame", "Bystander:late"}))
      << "the destroyed leave the hook lists; the living stay";
}

// The delay is in seconds: 59 frames are about 0.983 s, and the 60th reaches 1.
TEST(Liveness, TimedDestroyWaitsForItsScaledTime) {
  World world;
  const Ref<Object> burst = world.create("Burst");
  world.destroy(*burst, 1.0f);
  run_frames(world, 59);
  EXPECT_TRUE(burst);
  world.step(1.0 / 60);
  EXPECT_FALSE(burst);
}

TEST(Liveness, DestroyedHooksMayDestroyMore) {
  class Chain : public Behaviour {
   public:
    Ref<Object> next;

   protected:
    void on_destroyed() override {
      // The ref is tested first because the next object may already be gone by the time this hook
      // runs.
      if (next) world().destroy(*next);
    }
  };
  World world;
  Object& a = world.create("A");
  Object& b = world.create("B");
  a.add<Chain>().next = b;
  const Ref<Object> b_ref = b;
  world.destroy(a);
  world.step(1.0 / 60);
  EXPECT_FALSE(b_ref) << "what a destroyed hook destroys goes in the same pass";
}

// The first step runs the builder. load_scene() only asks for a reload: the next step still runs
// its whole frame and unloads at its end, and the step after that builds again before its hooks.
TEST(SceneLoad, ReloadKeepsSurvivorsAndRebuildsTheRest) {
  events().clear();
  World world;
  int builds = 0;
  world.set_scene_builder([&builds](World& w) {
    ++builds;
    w.create("Scene").add<Recorder>();
    // The builder runs on every load, so without this check the reload would add a second Keeper
    // beside the survivor.
    if (!w.find("Keeper")) {
      Object& keeper = w.create("Keeper");
      keeper.add<Recorder>();
      keeper.keep_on_load();
    }
  });
  world.step(1.0 / 60);
  const Ref<Object> first_scene = world.find("Scene");
  const Ref<Object> keeper = world.find("Keeper");
  ASSERT_TRUE(first_scene && keeper);

  world.load_scene();
  world.step(1.0 / 60);  // frame 2 ends with the unload
  EXPECT_FALSE(first_scene);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(frame_events(2),
            (std::vector<std::string>{"Scene:fixed", "Keeper:fixed", "Scene:frame", "Keeper:frame",
                                      "Scene:late", "Keeper:late", "Scene:disabled", "Scene:destroyed"}));
  world.step(1.0 / 60);  // frame 3 starts with the build
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(world.scene_loads(), 2);
  EXPECT_TRUE(world.find("Scene"));
  EXPECT_EQ(frame_events(3)[0], "Scene:created");
  // This count finds the creation in frame 1, and the next one, which ignores the frame number,
  // shows there was no other in any frame.
  EXPECT_EQ(std::count(events().begin(), events().end(), "1:Keeper:created"), 1);
  EXPECT_EQ(std::count_if(events().begin(), events().end(),
                          [](const std::string& e) { return e.find("Keeper:created") != std::string::npos; }),
            1)
      << "the survivor is neither destroyed nor made again";
}

// The move to the root happens at once, without a step, and keeps the world position: local (1, 2,
// 3) under a parent at (10, 0, 0) becomes (11, 2, 3).
TEST(SceneLoad, KeepingAChildMovesItToTheRoot) {
  World world;
  Object& parent = world.create("Parent");
  Object& child = world.create("Child", &parent.transform());
  child.transform().set_local_position({1, 2, 3});
  parent.transform().set_position({10, 0, 0});
  child.keep_on_load();
  EXPECT_EQ(child.transform().parent(), nullptr);
  EXPECT_EQ(child.transform().position(), Vec3(11, 2, 3));
}

// Both look-ups, by type and by name, pass over inactive objects, so Hidden is not found either
// way.
TEST(Find, ALiveBehaviourOfATypeOnAnActiveObject) {
  World world;
  Object& hidden = world.create("Hidden");
  hidden.add<Special>();
  hidden.set_active(false);
  EXPECT_EQ(world.find<Special>(), nullptr);
  Special& shown = world.create("Shown").add<Special>();
  EXPECT_EQ(world.find<Special>(), &shown);
  EXPECT_EQ(world.find<Marker>(), &shown) << "a derived type counts";
  EXPECT_EQ(world.find("Hidden"), nullptr);
  EXPECT_EQ(world.find("Shown"), &shown.object());
}

// A new world becomes the current one, but stepping another makes that one current for its hooks.
// Once the inner world is gone, current() must not be left pointing at it.
TEST(Find, CurrentWorldIsTheSteppingOne) {
  World outer;
  World* seen = nullptr;
  {
    World inner;
    EXPECT_EQ(&World::current(), &inner);
    class Peek : public Behaviour {
     public:
      World** out = nullptr;

     protected:
      void on_frame() override { *out = &World::current(); }
    };
    outer.create("P").add<Peek>().out = &seen;
    outer.step(1.0 / 60);
    EXPECT_EQ(seen, &outer);
  }
  EXPECT_EQ(&World::current(), &outer);
}

// The range includes min and excludes max: {-5, -2} yields -5, -4 and -3, and {0, 1} only 0. The
// widest case has 240 values, so 5000 draws leave ample room for each to appear, and the fixed
// seed makes the outcome repeatable. An empty or reversed range returns min.
TEST(RandomSource, RangeStaysWithinMinAndBelowMax) {
  struct RangeCase {
    int min, max;
  };
  for (const RangeCase c : {RangeCase{180, 250}, RangeCase{-130, 110}, RangeCase{0, 1}, RangeCase{-5, -2}}) {
    Random random(42);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      const int v = random.range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min)) << "every value comes up";
  }
  Random random(1);
  EXPECT_EQ(random.range(7, 7), 7);
  EXPECT_EQ(random.range(7, 3), 7);
}

TEST(RandomSource, TheSameSeedGivesTheSameSequence) {
  Random a(2026), b(2026), c(2027);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 20; ++i) {
    sa.push_back(a.range(0, 1000));
    sb.push_back(b.range(0, 1000));
    sc.push_back(c.range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  WorldConfig config;
  config.seed = 2026;
  World world(std::move(config));
  Random d(2026);
  // Comparing first draws also means that building a world must not use up numbers from its
  // source.
  EXPECT_EQ(world.random().range(0, 1000), d.range(0, 1000))
      << "the world's source takes the configured seed";
}

}  // namespace
}  // namespace fh::test
