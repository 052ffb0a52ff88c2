// Handles to scene things: they read as none once the thing is gone, however its slot is reused; they
// belong to their world, not to the thread or to whichever world is newest; and going through a dead one
// stops a debug build with a message instead of reading freed memory.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/render.h"
#include "platform/world.h"

namespace fh::test {
namespace {

TEST(Handle, ReadsAsNoneOnceItsObjectIsGoneEvenWhenTheSlotIsTakenAgain) {
  World world;
  Object& first = world.create("first");
  const Ref<Object> ref(first);
  world.destroy(first);
  world.step(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  // A new object may take the same slot (and the same address): the old handle still names nothing.
  const Ref<Object> again(world.create("second"));
  EXPECT_EQ(again.handle().index, ref.handle().index) << "the freed slot is the one handed out next";
  EXPECT_FALSE(ref);
  EXPECT_TRUE(again);
}

TEST(Handle, BelongsToItsWorldWhicheverWorldIsNewest) {
  auto first = std::make_unique<World>();
  auto second = std::make_unique<World>();  // the newest world on this thread from here on
  Object& kept = first->create("kept");
  Object& child = first->create("child", &kept.transform());
  const Ref<Object> ref(kept);
  const Ref<Transform> child_transform(child.transform());
  const Ref<Component> component(kept.add<Camera>());
  second.reset();
  EXPECT_EQ(ref.get(), &kept) << "an object of the first world outlives the second";
  EXPECT_EQ(child_transform.get(), &child.transform());
  EXPECT_TRUE(component);
  first.reset();
  EXPECT_FALSE(ref) << "and goes with its own";
  EXPECT_FALSE(component);
}

TEST(Handle, ResolvesOnAThreadTheWorldsThreadWaitsFor) {
  // As the ad network's handlers do, on their own thread while the main thread waits for them.
  World world;
  Object& object = world.create("seen from elsewhere");
  const Ref<Object> ref(object);
  Object* seen = nullptr;
  std::thread other([&] { seen = ref.get(); });
  other.join();
  EXPECT_EQ(seen, &object);
}

TEST(HandleDeathTest, GoingThroughADeadHandleStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is in debug builds only";
#else
  World world;
  Object& gone = world.create("gone");
  const Ref<Object> ref(gone);
  world.destroy(gone);
  world.step(1.0 / 60);
  EXPECT_DEATH((void)ref->name(), "went through a handle to something destroyed");
#endif
}

}  // namespace
}  // namespace fh::test
