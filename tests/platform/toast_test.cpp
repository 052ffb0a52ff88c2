// The toast: shown at once, replaced by a later show, hidden after its delay of game time.

#include "platform/toast.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// A toast object with an extra first child, so the "Panel" child must be found by name.
struct ToastScene {
  // Owns the objects the pointers below lead to, so they hold only as long as the scene does.
  World world;
  Object* panel = nullptr;
  Label* text = nullptr;
  Toast* toast = nullptr;

  // Toast is added last because it looks for its content and label as it is added, so Panel and
  // Text must exist by then.
  ToastScene() {
    Object& ui = world.create("Toast");
    world.create("Shadow", &ui.transform());
    panel = &world.create("Panel", &ui.transform());
    text = &world.create("Text", &panel->transform()).add<Label>();
    toast = &ui.add<Toast>();
  }
};

TEST(Toast, StartsHiddenShowsAtOnceAndHidesAfterItsDelay) {
  ToastScene s;
  Toast& toast = *s.toast;
  EXPECT_EQ(toast.content.get(), s.panel) << "the child named Panel, not the first child";
  EXPECT_EQ(toast.label.get(), s.text);
  EXPECT_FALSE(s.panel->active_self());
  EXPECT_EQ(Toast::instance(), &toast);

  s.world.step(1.0 / 60);
  toast.show("FULL", 1.5f, true);
  EXPECT_TRUE(toast.showing());
  EXPECT_TRUE(s.panel->active_self());
  EXPECT_EQ(s.text->text, "FULL");
  EXPECT_TRUE(toast.animated());
  EXPECT_EQ(toast.shows(), 1);
  // 1.5 s at 60 frames a second is 90 frames. After 89 the toast must still be up, and the single
  // step that follows is the one that hides it.
  run_frames(s.world, 89);
  EXPECT_TRUE(toast.showing()) << "1.5 s is 90 frames";
  s.world.step(1.0 / 60);
  EXPECT_FALSE(toast.showing());
  EXPECT_FALSE(s.panel->active_self());
  EXPECT_EQ(toast.message(), "FULL") << "the last message is kept";
}

TEST(Toast, TheLastShowSetsTheMessageAndTheHideTime) {
  struct Case {
    const char* name;
    float first_delay;
    int frames_between;
    float second_delay;
    int hidden_on_frame;  // counted from the first show
  };
  // The second show comes after frame 30 and its delay alone counts: 30 + 1.0 * 60 = 90, and 30 +
  // 0.5 * 60 = 60 although the first show would have lasted to 120. A delay of zero or less still
  // leaves the message up until the next frame, 31.
  const Case cases[] = {
      {"LongerSecondShowKeepsItUp", 1.0f, 30, 1.0f, 90},
      {"ShorterSecondShowHidesItSooner", 2.0f, 30, 0.5f, 60},
      {"ZeroDelayHidesInTheNextFrame", 1.0f, 30, 0.0f, 31},
      {"NegativeDelayCountsAsZero", 1.0f, 30, -3.0f, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToastScene s;
    Toast& toast = *s.toast;
    toast.show("FULL", c.first_delay, true);
    run_frames(s.world, c.frames_between);
    toast.show("SOLD", c.second_delay, false);
    EXPECT_EQ(s.text->text, "SOLD");
    EXPECT_FALSE(toast.animated());
    EXPECT_EQ(toast.shows(), 2);
    // Stops one frame short of the hide: 90 - 30 - 1 = 59 more frames in the first case, none at
    // all when the toast hides on frame 31.
    run_frames(s.world, c.hidden_on_frame - c.frames_between - 1);
    EXPECT_TRUE(toast.showing());
    s.world.step(1.0 / 60);
    EXPECT_FALSE(toast.showing());
    EXPECT_FALSE(s.panel->active_self());
  }
}

TEST(Toast, GameTimeStandingStillKeepsTheMessageUp) {
  ToastScene s;
  s.toast->show("FULL", 0.5f, false);
  s.world.clock().set_time_scale(0.0f);
  // 120 frames would be 2 s, four times the delay, if game time were running.
  run_frames(s.world, 120);
  EXPECT_TRUE(s.toast->showing());
  s.world.clock().set_time_scale(1.0f);
  // The full 0.5 s, 30 frames, is still to run once time moves again.
  run_frames(s.world, 30);
  EXPECT_FALSE(s.toast->showing());
}

TEST(Toast, ContentFallsBackToTheFirstChildAndAMissingOneIsReported) {
  World world;
  Object& ui = world.create("Popup");
  Object& box = world.create("Box", &ui.transform());
  Label& label = world.create("Line", &box.transform()).add<Label>();
  const Toast& picked = ui.add<Toast>();
  // No child is called Panel here, so the first child is taken, and the label is the one found
  // below it.
  EXPECT_EQ(picked.content.get(), &box);
  EXPECT_EQ(picked.label.get(), &label);

  // Has to be in place before the bare toast is added, since its complaints are logged during add.
  log::Capture capture;
  Object& bare = world.create("Bare");
  Toast& lonely = bare.add<Toast>();
  EXPECT_TRUE(capture.contains("Toast on Bare: no content object"));
  EXPECT_TRUE(capture.contains("Toast on Bare: no Label"));
  // With neither content nor label a show must still work and count as showing.
  lonely.show("FULL", 1.0f, false);
  EXPECT_TRUE(lonely.showing());
  EXPECT_TRUE(bare.active_self()) << "never hides its own object";
}

TEST(Toast, ReadsItsContentAndLabelFromAnAssetFile) {
  World world;
  // Panel is there as a lure: it is what the search by name would pick, so the toast can only end
  // up with Frame by following the path in the file.
  const Json tree = Json::parse(R"({
    "name": "Toast",
    "components": [{"type": "Toast", "fields": {"content": "Frame", "label": "Frame/Inner/Text"}}],
    "children": [
      {"name": "Panel"},
      {"name": "Frame", "children": [{"name": "Inner", "children": [
        {"name": "Text", "components": [{"type": "Label"}]}]}]}
    ]
  })");
  ParseContext ctx("Scenes/ToastTest", world.resources(), true);
  Object& root = world.instantiate(*Template::parse("Scenes/ToastTest", view(tree), ctx));
  Toast& toast = *root.get<Toast>();
  Object& frame = root.transform().find("Frame")->object();
  EXPECT_EQ(toast.content.get(), &frame);
  toast.show("FULL", 1.0f, false);
  // Reaches the label by its path in the tree rather than through the toast, which shows that the
  // field led to this very one.
  EXPECT_EQ(root.transform().find("Frame/Inner/Text")->object().get<Label>()->text, "FULL");
  EXPECT_TRUE(frame.active_self());
  EXPECT_TRUE(root.transform().find("Panel")->object().active_self()) << "only the named content shows";
}

}  // namespace
}  // namespace fh::test
