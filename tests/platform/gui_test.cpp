// The immediate-mode GUI keeps what this frame's GUI pass asked for, and only that.

#include "platform/gui.h"

#include <gtest/gtest.h>

#include "platform/scene.h"

namespace fh {
namespace {

class Readout : public Behaviour {
 public:
  bool show = true;

 protected:
  void on_gui() override {
    if (show) world().service<Gui>().label({10, 20}, {200, 40}, "60 FPS");
  }
};

TEST(Gui, LabelsLastOneFrameAndComeFromTheGuiPass) {
  World world;
  Readout& readout = world.create("Readout").add<Readout>();
  Gui& gui = world.service<Gui>();
  world.step(1.0 / 60);
  ASSERT_EQ(gui.labels().size(), 1u) << "asked for once, drawn once";
  EXPECT_EQ(gui.labels()[0].text, "60 FPS");
  EXPECT_EQ(gui.labels()[0].position, Vec2(10, 20));
  world.step(1.0 / 60);
  EXPECT_EQ(gui.labels().size(), 1u) << "the previous frame's label is gone";
  readout.show = false;
  world.step(1.0 / 60);
  EXPECT_TRUE(gui.labels().empty());
}

}  // namespace
}  // namespace fh
