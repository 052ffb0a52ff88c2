// Handles to scene things: they read as none once the thing is gone, however its slot is reused, and going
// through a dead one stops a debug build with a message instead of reading freed memory.

#include <gtest/gtest.h>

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
