// The on-screen joystick: presses, drags, the dead zone, the background following past the threshold,
// taking the stick away, the axis stand-in and what shows on the first frame.

#include "platform/joystick.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "tests/json.h"
#include "tests/platform/recorder.h"

namespace fh::test {
namespace {

// Failures in here are reported at this helper's own lines, so `what` is what tells the calling
// checks apart. The tolerance absorbs float rounding from dividing by the range.
void expect_near(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// A 1080 x 1920 canvas holding a full-screen joystick: a centred 300 px background with a 100 px handle.
struct StickScene {
  // The world owns the objects and components; the pointers below are borrowed from it and hold
  // only while this scene lives.
  World world;
  Object* area = nullptr;
  Image* image = nullptr;
  Rect* background = nullptr;
  Rect* handle = nullptr;
  Joystick* stick = nullptr;

  explicit StickScene(bool show_at_start = true) {
    Object& canvas = world.create("Canvas");
    canvas.add<Canvas>();
    area = &world.create("Joystick", &canvas.transform());
    area->add<Rect>();
    image = &area->add<Image>();
    Object& body = world.create("Background", &area->transform());
    background = &body.add<Rect>();
    background->size = {300, 300};
    handle = &world.create("Handle", &body.transform()).add<Rect>();
    handle->size = {100, 100};
    area->set_active(false);  // fields first, as an asset file sets them
    stick = &area->add<Joystick>();
    stick->show_background_at_start = show_at_start;
    // Activation comes after the fields because a component added to an active object is set up at
    // once, as the Bare object in the last test shows by logging straight away.
    area->set_active(true);
    // One frame runs before a test touches the stick, so the background's starting visibility is
    // already settled.
    world.step(1.0 / 60);
  }
  bool background_shown() const { return background->object().active_self(); }
};

TEST(Joystick, APressPutsTheBackgroundThereAndADragPointsAway) {
  StickScene s(false);
  Joystick& stick = *s.stick;
  EXPECT_FALSE(s.background_shown());
  stick.pointer_down({300, 400});
  EXPECT_TRUE(stick.dragging());
  EXPECT_TRUE(s.background_shown());
  // The default anchors and pivot are central, so the offset counts from the canvas centre (540,
  // 960): a press at (300, 400) gives (-240, -560).
  expect_near(s.background->offset, {300 - 540, 400 - 960}, "centred on the press, from the canvas centre");
  expect_near(stick.direction(), {0, 0}, "no way yet");
  // The range is 120 px here, so a drag of (36, -48) reads as (36 / 120, -48 / 120) = (0.3, -0.4),
  // and the handle sits that direction times 120 from the middle.
  stick.pointer_move({300 + 36, 400 - 48});
  expect_near(stick.direction(), {0.3f, -0.4f}, "finger - centre over the range");
  expect_near(s.handle->offset, {36, -48}, "the handle shows the direction");
  stick.pointer_up();
  EXPECT_FALSE(stick.dragging());
  EXPECT_FALSE(s.background_shown());
  expect_near(stick.direction(), {0, 0}, "released");
  expect_near(s.handle->offset, {0, 0}, "the handle back in the middle");
}

TEST(Joystick, DeadZoneClampAndThresholdShapeTheDirection) {
  struct Case {
    const char* name;
    float move_threshold;
    Vec2 finger;  // from the press
    Vec2 direction;
    Vec2 centre;  // from the press, after the move
  };
  // Lengths are in units of the 120 px range. 11.9 px is 0.099 and reads as zero, while 13 px is
  // 0.108 and is kept as it is, not stretched to start from 0. Beyond the threshold the centre
  // moves by the excess: 300 px is 2.5, so (2.5 - 1) * 120 = 180; with threshold 0.5, 200 px is
  // 1.667 and the centre moves 140, leaving 60 px or 0.5. With threshold 2, 1.667 is not enough to
  // move the centre, so the direction is only clamped to 1.
  const Case cases[] = {
      {"InsideTheDeadZone", 1.0f, {11.9f, 0}, {0, 0}, {0, 0}},
      {"JustPastTheDeadZoneNotRescaled", 1.0f, {0, 13}, {0, 13.0f / 120}, {0, 0}},
      {"HalfWay", 1.0f, {-60, 0}, {-0.5f, 0}, {0, 0}},
      {"PastTheRangeTheBackgroundFollows", 1.0f, {0, 300}, {0, 1}, {0, 180}},
      {"LowThresholdFollowsEarly", 0.5f, {200, 0}, {0.5f, 0}, {140, 0}},
      {"HighThresholdClampsButStays", 2.0f, {200, 0}, {1, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StickScene s;
    s.stick->move_threshold = c.move_threshold;
    const Vec2 press(500, 800);
    s.stick->pointer_down(press);
    s.stick->pointer_move(press + c.finger);
    expect_near(s.stick->direction(), c.direction, "direction");
    expect_near(s.stick->centre(), press + c.centre, "centre");
    // The offset is taken from the canvas centre, so this ties the drawn background to the centre
    // the stick computes with.
    expect_near(s.background->offset, press + c.centre - Vec2(540, 960), "background on the centre");
  }
}

TEST(Joystick, AFollowedBackgroundStaysPutWhenTheFingerComesBack) {
  StickScene s;
  s.stick->pointer_down({500, 800});
  s.stick->pointer_move({500, 1100});  // 300 up: the centre is dragged 180 up
  // The finger lands on the moved centre, 800 + 180 = 980, so the direction is zero. Had the
  // centre gone back to the press, this would still read as full up.
  s.stick->pointer_move({500, 980});
  expect_near(s.stick->centre(), {500, 980}, "centre");
  expect_near(s.stick->direction(), {0, 0}, "back on the centre");
}

TEST(Joystick, TakingTheStickAwayIgnoresPressesAndEndsADrag) {
  {
    StickScene s;
    s.image->set_enabled(false);
    s.stick->pointer_down({500, 800});
    EXPECT_FALSE(s.stick->dragging()) << "a disabled touch area takes no press";
    // Input given while the touch area is disabled is kept, not dropped: it reads as zero now and
    // shows up once the image is enabled again.
    s.stick->set_axis_input({1, 0});
    expect_near(s.stick->direction(), {0, 0}, "nor keys");
    s.image->set_enabled(true);
    expect_near(s.stick->direction(), {1, 0}, "given back");
  }
  {
    StickScene s;
    s.stick->pointer_down({500, 800});
    s.stick->pointer_move({560, 800});
    s.image->set_enabled(false);
    // The direction drops to zero as soon as the image is disabled, before any further pointer
    // event; the drag itself is checked after the next move.
    expect_near(s.stick->direction(), {0, 0}, "taken away mid-drag");
    s.stick->pointer_move({570, 800});
    EXPECT_FALSE(s.stick->dragging());
    EXPECT_FALSE(s.background_shown());
  }
  {
    StickScene s;
    s.stick->pointer_down({500, 800});
    s.area->set_active(false);
    EXPECT_FALSE(s.stick->dragging()) << "deactivating ends the drag";
    // Reactivating does not bring the background back, even though this scene asks for it at
    // start.
    s.area->set_active(true);
    EXPECT_FALSE(s.background_shown());
    s.area->set_active(false);
    s.stick->pointer_down({500, 800});
    EXPECT_FALSE(s.stick->dragging()) << "an inactive joystick takes no press";
  }
}

TEST(Joystick, AxisInputStandsInWhileNoDragIsActive) {
  StickScene s;
  Joystick& stick = *s.stick;
  // (1, 1) has length 1.414, so it is scaled to about (0.707, 0.707) and a diagonal is no stronger
  // than a straight push.
  stick.set_axis_input({1, 1});
  expect_near(stick.direction(), Vec2(1, 1) / std::sqrt(2.0f), "clamped to length 1");
  stick.set_axis_input({0.05f, 0});
  expect_near(stick.direction(), {0, 0}, "inside the dead zone");
  // Set before the press and not repeated, so the last check shows that a drag covers the axis
  // value without erasing it.
  stick.set_axis_input({-0.5f, 0});
  stick.pointer_down({500, 800});
  stick.pointer_move({500, 860});
  expect_near(stick.direction(), {0, 0.5f}, "the drag wins");
  stick.pointer_up();
  expect_near(stick.direction(), {-0.5f, 0}, "the axis again");
}

TEST(Joystick, TheFirstFrameShowsTheBackgroundOnlyWhenAsked) {
  for (const bool show : {true, false}) {
    StickScene s(show);
    EXPECT_EQ(s.background_shown(), show);
    s.stick->pointer_down({100, 100});
    s.stick->pointer_up();
    EXPECT_FALSE(s.background_shown()) << "hidden once a drag ends, either way";
  }
}

TEST(Joystick, OffsetsAllowForTheAnchorsAndPivots) {
  struct Case {
    const char* name;
    Vec2 anchor, pivot;
    Vec2 offset;  // for a press at (400, 500)
  };
  // The background's centre must land on the press whatever its layout. A corner pivot lies 150 px
  // left of and below that centre, hence (250, 350). A top pivot lies 150 px above it, and the top
  // right anchor is at (1080, 1920), hence (-680, -1270).
  const Case cases[] = {
      {"BottomLeftAnchorCentrePivot", {0, 0}, {0.5f, 0.5f}, {400, 500}},
      {"BottomLeftAnchorCornerPivot", {0, 0}, {0, 0}, {400 - 150, 500 - 150}},
      {"TopRightAnchorTopPivot", {1, 1}, {0.5f, 1}, {400 - 1080, 500 - 1920 + 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StickScene s;
    s.background->anchor_min = s.background->anchor_max = c.anchor;
    s.background->pivot = c.pivot;
    // With its anchor in the background's bottom left corner, the handle's rest offset is (150,
    // 150), half of 300 each way; the 60 px drag adds to that and gives (210, 150).
    s.handle->anchor_min = s.handle->anchor_max = {0, 0};
    s.stick->pointer_down({400, 500});
    s.stick->pointer_move({400 + 60, 500});
    expect_near(s.background->offset, c.offset, "background");
    expect_near(s.handle->offset, {150 + 60, 150}, "handle from the background's corner");
  }
}

TEST(Joystick, ReadsItsFieldsFromAnAssetFileAndReportsWhatIsMissing) {
  World world;
  const Json tree = Json::parse(R"({
    "name": "Joystick",
    "components": [{"type": "Rect"}, {"type": "Image"}, {"type": "Joystick", "fields": {
      "handleRange": 80, "deadZone": 0.25, "moveThreshold": 0.5, "showBackgroundAtStart": false}}],
    "children": [{"name": "Background", "components": [{"type": "Rect"}],
                  "children": [{"name": "Handle", "components": [{"type": "Rect"}]}]}]
  })");
  ParseContext ctx("Scenes/JoystickTest", world.resources(), true);
  Object& root = world.instantiate(*Template::parse("Scenes/JoystickTest", view(tree), ctx));
  Joystick& stick = *root.get<Joystick>();
  EXPECT_EQ(stick.handle_range, 80.0f);
  EXPECT_EQ(stick.dead_zone, 0.25f);
  EXPECT_EQ(stick.move_threshold, 0.5f);
  EXPECT_FALSE(stick.show_background_at_start);
  world.step(1.0 / 60);
  EXPECT_FALSE(root.transform().child(0).object().active_self());

  // The capture has to exist before the bare joystick is added, since the messages are logged
  // during the add itself.
  log::Capture capture;
  Object& bare = world.create("Bare");
  Joystick& lonely = bare.add<Joystick>();
  EXPECT_TRUE(capture.contains("Joystick on Bare: no Image"));
  EXPECT_TRUE(capture.contains("Joystick on Bare: no background"));
  lonely.pointer_down({10, 10});
  EXPECT_FALSE(lonely.dragging());

  // The range divides the finger's distance, so a zero range makes the press be refused with a
  // message and no drag starts.
  stick.handle_range = 0;
  stick.pointer_down({10, 10});
  EXPECT_FALSE(stick.dragging());
  EXPECT_TRUE(capture.contains("handle_range"));
}

}  // namespace
}  // namespace fh::test
