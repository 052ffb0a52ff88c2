// One frame, every phase: engine systems and behaviour hooks in the order the game relies on.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Systems and behaviours here write a word to one shared list whenever the world calls them, and
// each test compares that list with the order it expects. The list is a static that outlives a
// test, so every test clears it before stepping. World.step drives everything, and the length of
// the step decides how many fixed steps a frame holds: one for each fiftieth of a second saved up,
// with the remainder carried to the next frame.
std::vector<std::string>& order() {
  static std::vector<std::string> all;
  return all;
}

class RecordingSystem : public System {
 public:
  void before_frame() override { order().push_back("input"); }
  void after_fixed_step() override { order().push_back("physics"); }
  void frame_update() override { order().push_back("tweens"); }
  void render() override { order().push_back("render"); }
  void after_gui() override { order().push_back("present"); }
};

// Records each behaviour hook, and in its second frame also queues a call and destroys its own
// object, to show where both take effect.
class Phases : public Behaviour {
 public:
  // Waits before it records, so a routine started in frame 1 first writes in frame 2. The wait
  // also hands control back on each turn of the endless loop.
  Routine ticking() {
    for (;;) {
      co_await next_frame();
      order().push_back("routine");
    }
  }
  void Call() { order().push_back("delayed call"); }

 protected:
  void on_first_frame() override {
    order().push_back("first");
    start_routine(ticking());
  }
  void on_fixed_step() override { order().push_back("fixed"); }
  void on_frame() override {
    order().push_back("frame");
    // With no delay the call still runs in this frame, right after the frame hooks. The destroy is
    // put off: the late and gui hooks still run, and "destroyed" comes after "present".
    if (world().clock().frame_count() == 2) {
      invoke("Call", &Phases::Call, 0.0f);
      world().destroy(object());
    }
  }
  void on_late_frame() override { order().push_back("late"); }
  void on_gui() override { order().push_back("gui"); }
  void on_destroyed() override { order().push_back("destroyed"); }
};

TEST(FrameOrder, EveryPhaseInItsPlace) {
  order().clear();
  World world;
  RecordingSystem system;
  world.add_system(system, Slot::Physics);
  world.create("Phases").add<Phases>();
  world.step(1.0 / 60);
  EXPECT_EQ(order(), (std::vector<std::string>{"input", "first", "frame", "tweens", "late", "render", "gui",
                                               "present"}))
      << "frame 1 owes no fixed step yet";
  order().clear();
  // Two sixtieths make about 0.033 s, enough for one fixed step of 0.02 s. The first frame's 0.017
  // s was not, so neither "fixed" nor "physics" appeared there.
  world.step(1.0 / 60);
  EXPECT_EQ(order(),
            (std::vector<std::string>{"input", "fixed", "physics", "frame", "delayed call", "routine",
                                      "tweens", "late", "render", "gui", "present", "destroyed"}));
}

TEST(FrameOrder, CreatedInAFixedStepStartsBeforeTheNextFixedStepAndStepsThisFrame) {
  class Late : public Behaviour {
   protected:
    void on_first_frame() override { order().push_back("late:first"); }
    void on_fixed_step() override { order().push_back("late:fixed"); }
    void on_frame() override { order().push_back("late:frame"); }
  };
  class Maker : public Behaviour {
   protected:
    void on_fixed_step() override {
      order().push_back("maker:fixed");
      // Made once only, in the first of the two fixed steps, which leaves the second to show the
      // newcomer already started and stepping.
      if (!made_) world().create("Late").add<Late>();
      made_ = true;
    }

   private:
    bool made_ = false;
  };
  order().clear();
  World world;
  world.create("Maker").add<Maker>();
  world.step(0.04);  // two fixed steps in one frame
  // The new object's first hook falls between the two fixed steps. It then takes part in the
  // second one, after its maker, and in the same frame's update.
  EXPECT_EQ(order(), (std::vector<std::string>{"maker:fixed", "late:first", "maker:fixed", "late:fixed",
                                               "late:frame"}));
}

// Each system records the phases it is called in, with its own name.
class NamedSystem : public System {
 public:
  explicit NamedSystem(std::string name) : name_(std::move(name)) {}
  void before_frame() override { order().push_back(name_ + ":before"); }
  void after_fixed_step() override { order().push_back(name_ + ":fixed"); }
  void frame_update() override { order().push_back(name_ + ":update"); }
  void render() override { order().push_back(name_ + ":render"); }
  void after_gui() override { order().push_back(name_ + ":after_gui"); }

 private:
  std::string name_;
};

// The table lists the slots in the order they are expected to run, and the expected list is built
// from it.
TEST(FrameOrder, SystemsRunInSlotOrderInEveryPhaseWhateverOrderTheyCameIn) {
  const struct {
    Slot slot;
    const char* name;
  } slots[] = {{Slot::Input, "input"}, {Slot::Bot, "bot"},       {Slot::Social, "social"},
               {Slot::Ads, "ads"},     {Slot::Physics, "physics"}, {Slot::Tweens, "tweens"},
               {Slot::Gui, "gui"},     {Slot::Scene, "scene"},   {Slot::Ui, "ui"},
               {Slot::Audio, "audio"}};
  order().clear();
  World world;
  // Held by pointer, so the systems handed to the world by reference stay where they are as the
  // vector grows.
  std::vector<std::unique_ptr<NamedSystem>> systems;
  // Added last slot first, and a second system of the input slot after all the others.
  for (auto it = std::rbegin(slots); it != std::rend(slots); ++it) {
    systems.push_back(std::make_unique<NamedSystem>(it->name));
    world.add_system(*systems.back(), it->slot);
  }
  // Added last of all, yet expected second in every phase: the slot decides first, and the order
  // of adding only settles ties within a slot.
  systems.push_back(std::make_unique<NamedSystem>("input2"));
  world.add_system(*systems.back(), Slot::Input);
  world.step(1.0 / 50);  // one fixed step owed

  // Phases are the outer loop, as all eleven systems finish one phase before any starts the next.
  // That gives 55 entries, "fixed" appearing once per system because the frame owes a single step.
  std::vector<std::string> expected;
  for (const char* phase : {"before", "fixed", "update", "render", "after_gui"}) {
    for (const auto& s : slots) {
      expected.push_back(std::string(s.name) + ":" + phase);
      if (s.slot == Slot::Input) expected.push_back(std::string("input2:") + phase);
    }
  }
  EXPECT_EQ(order(), expected);
}

TEST(FrameOrder, ARemovedSystemIsNoLongerCalled) {
  order().clear();
  World world;
  RecordingSystem system;
  world.add_system(system, Slot::Physics);
  world.remove_system(system);
  world.step(1.0 / 60);
  // The world holds no objects, so only the removed system could have written here.
  EXPECT_TRUE(order().empty());
}

}  // namespace
}  // namespace fh::test
