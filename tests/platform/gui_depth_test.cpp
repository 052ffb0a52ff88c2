// The immediate-mode GUI's drawing depth: what labels carry, and how long a depth stays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/scene.h"

namespace fh {
namespace {

// Asks for one label at the current depth, optionally after setting it.
class Layer : public Behaviour {
 public:
  std::string text;
  int depth = -1;  // -1: leave the depth as it is

 protected:
  void on_gui() override {
    Gui& gui = world().service<Gui>();
    if (depth >= 0) gui.set_depth(depth);
    gui.label({0, 0}, {10, 10}, text);
  }
};

std::vector<int> depths(const Gui& gui) {
  std::vector<int> out;
  for (const Gui::Label& label : gui.labels()) out.push_back(label.depth);
  return out;
}

TEST(GuiDepth, LabelsCarryTheDepthSetBeforeThemAndItStaysAcrossFrames) {
  World world;
  Gui& gui = world.service<Gui>();
  EXPECT_EQ(gui.depth(), 0);
  Layer& plain = world.create("Plain").add<Layer>();
  Layer& deep = world.create("Deep").add<Layer>();
  Layer& after = world.create("After").add<Layer>();
  plain.text = "first";
  deep.text = "second";
  deep.depth = 2;
  after.text = "third";
  world.step(1.0 / 60);
  EXPECT_EQ(depths(gui), (std::vector<int>{0, 2, 2})) << "a depth applies to labels asked for after it";
  deep.depth = -1;
  world.step(1.0 / 60);
  EXPECT_EQ(depths(gui), (std::vector<int>{2, 2, 2})) << "and stays until it is set again";
  after.depth = 0;
  world.step(1.0 / 60);
  EXPECT_EQ(depths(gui), (std::vector<int>{2, 2, 0}));
}

}  // namespace
}  // namespace fh
