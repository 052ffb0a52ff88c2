// Pointer and keyboard input in the window: a press on a button reaches the button and never the
// joystick, a press elsewhere drives the stick in canvas pixels, an ad on screen takes every press, the
// keys stand in for the stick, and the player's pause lets go of the stick and takes the next press.

#include "runtime/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/world.h"
#include "tests/runtime/stretch.h"

namespace fh {
namespace {

const Vec2 kWindow(540.0f, 960.0f);

using test::stretch;

// What the app pause notifications said, in order: the profile saves on each.
class AppPauses : public Behaviour {
 public:
  std::vector<bool> heard;

 protected:
  void on_app_pause(bool paused) override { heard.push_back(paused); }
};

// A canvas with the full-screen joystick under a button in the top left quarter (window 0..270 x 0..480).
struct Hud {
  World world;
  Joystick* stick = nullptr;
  Button* button = nullptr;
  int clicks = 0;
  Input input{world};

  Hud() {
    Object& canvas = world.create("Canvas");
    canvas.add<Canvas>();
    Object& area = world.create("Joystick", &canvas.transform());
    stretch(area);
    area.add<Image>();
    Object& background = world.create("Background", &area.transform());
    background.add<Rect>().size = Vec2(300.0f);
    world.create("Handle", &background.transform()).add<Rect>();
    stick = &area.add<Joystick>();

    Object& press = world.create("Button", &canvas.transform());
    Rect& rect = press.add<Rect>();
    rect.anchor_min = rect.anchor_max = rect.pivot = Vec2(0.0f, 1.0f);
    rect.size = Vec2(540.0f, 960.0f);
    press.add<Image>();
    button = &press.add<Button>();
    button->on_click = [this] { ++clicks; };
    input.set_window(kWindow);
    world.step(1.0 / 60);
  }

  void mouse(Uint32 type, Vec2 at, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.which = which;
      event.motion.x = static_cast<Sint32>(at.x);
      event.motion.y = static_cast<Sint32>(at.y);
    } else {
      event.button.which = which;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = static_cast<Sint32>(at.x);
      event.button.y = static_cast<Sint32>(at.y);
    }
    input.handle(event);
  }

  void finger(Uint32 type, SDL_FingerID id, Vec2 at) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = at.x / kWindow.x;
    event.tfinger.y = at.y / kWindow.y;
    input.handle(event);
  }

  void key(SDL_Keycode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = code;
    input.handle(event);
  }
};

TEST(Input, TheWindowsEventsReachTheGameInTheFramesInputPhase) {
  // The window's driver queues what it polls; the game hears it at the start of the next frame, before
  // any behaviour's hooks, and each event once.
  Hud hud;
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 100;
    event.button.y = 100;
    hud.input.queue(event);
  }
  EXPECT_EQ(hud.clicks, 0) << "queued, not yet handed on";
  hud.world.step(1.0 / 60);
  EXPECT_EQ(hud.clicks, 1);
  hud.world.step(1.0 / 60);
  EXPECT_EQ(hud.clicks, 1) << "handed on once";
}

TEST(Input, APressOnAButtonReachesTheButtonAndNotTheJoystick) {
  Hud hud;
  hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
  EXPECT_FALSE(hud.stick->dragging());
  hud.mouse(SDL_MOUSEMOTION, {200, 300});
  EXPECT_FALSE(hud.stick->dragging());
  EXPECT_EQ(hud.clicks, 0) << "a press clicks on release, not on the way down";
  hud.mouse(SDL_MOUSEBUTTONUP, {200, 300});
  EXPECT_EQ(hud.clicks, 1);
  EXPECT_FALSE(hud.stick->dragging());

  // Lifted outside the button: no click, and the stick still never saw the drag.
  hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
  hud.mouse(SDL_MOUSEMOTION, {400, 800});
  hud.mouse(SDL_MOUSEBUTTONUP, {400, 800});
  EXPECT_EQ(hud.clicks, 1);
  EXPECT_FALSE(hud.stick->dragging());

  // A button that is not interactable still takes the press, and does nothing with it: the stick
  // under it never sees it.
  hud.button->interactable = false;
  hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
  EXPECT_FALSE(hud.stick->dragging());
  hud.mouse(SDL_MOUSEBUTTONUP, {100, 100});
  EXPECT_EQ(hud.clicks, 1);
}

TEST(Input, APressElsewhereDrivesTheJoystickInCanvasPixels) {
  Hud hud;
  // Window (400, 800) of 540x960 is canvas (800, 320): twice as large, origin at the bottom left.
  hud.mouse(SDL_MOUSEBUTTONDOWN, {400, 800});
  ASSERT_TRUE(hud.stick->dragging());
  EXPECT_FLOAT_EQ(hud.stick->centre().x, 800.0f);
  EXPECT_FLOAT_EQ(hud.stick->centre().y, 320.0f);
  // Up the screen is +y on the stick.
  hud.mouse(SDL_MOUSEMOTION, {400, 770});
  EXPECT_NEAR(hud.stick->direction().x, 0.0f, 1e-5f);
  EXPECT_NEAR(hud.stick->direction().y, 60.0f / hud.stick->handle_range, 1e-5f);
  hud.mouse(SDL_MOUSEBUTTONUP, {400, 770});
  EXPECT_FALSE(hud.stick->dragging());
  EXPECT_EQ(hud.clicks, 0);
}

TEST(Input, FingersDriveThePointerAndTouchMadeMouseEventsAreSkipped) {
  Hud hud;
  hud.finger(SDL_FINGERDOWN, 7, {400, 800});
  ASSERT_TRUE(hud.stick->dragging());
  // SDL's mouse copy of the touch, and a finger lifted that never came down, change nothing.
  hud.mouse(SDL_MOUSEBUTTONUP, {400, 800}, SDL_TOUCH_MOUSEID);
  hud.finger(SDL_FINGERUP, 8, {100, 100});
  EXPECT_TRUE(hud.stick->dragging());
  hud.finger(SDL_FINGERUP, 7, {400, 800});
  EXPECT_FALSE(hud.stick->dragging());

  hud.finger(SDL_FINGERDOWN, 9, {100, 100});
  hud.finger(SDL_FINGERUP, 9, {110, 110});
  EXPECT_EQ(hud.clicks, 1);
}

TEST(Input, ASecondFingerPressesAButtonWhileTheFirstSteers) {
  Hud hud;
  hud.finger(SDL_FINGERDOWN, 7, {400, 800});
  hud.finger(SDL_FINGERMOTION, 7, {400, 770});
  const Vec2 steering = hud.stick->direction();
  ASSERT_GT(steering.y, 0.0f);

  // The other thumb taps the button: it clicks, and the steering thumb keeps the stick where it was.
  hud.finger(SDL_FINGERDOWN, 8, {100, 100});
  hud.finger(SDL_FINGERMOTION, 8, {110, 110});
  hud.finger(SDL_FINGERUP, 8, {110, 110});
  EXPECT_EQ(hud.clicks, 1);
  EXPECT_TRUE(hud.stick->dragging());
  EXPECT_EQ(hud.stick->direction(), steering);

  // Off the controls a second finger does nothing: the stick stays with the first.
  hud.finger(SDL_FINGERDOWN, 9, {450, 850});
  hud.finger(SDL_FINGERMOTION, 9, {300, 900});
  hud.finger(SDL_FINGERUP, 9, {300, 900});
  EXPECT_EQ(hud.stick->direction(), steering);
  hud.finger(SDL_FINGERMOTION, 7, {430, 770});
  EXPECT_GT(hud.stick->direction().x, 0.0f) << "the first finger still steers";
  hud.finger(SDL_FINGERUP, 7, {430, 770});
  EXPECT_FALSE(hud.stick->dragging());
  EXPECT_EQ(hud.clicks, 1);
}

TEST(Input, WhileAnAdShowsOnlyItsCloseControlAnswers) {
  Hud hud;
  Ads& ads = hud.world.service<Ads>();
  auto ad = ads.make_interstitial(std::string(Ads::kTestInterstitialUnit));
  ad->load(AdRequest{});
  for (int i = 0; i < 120 && !ad->is_loaded(); ++i) hud.world.step(1.0 / 60);
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  for (int i = 0; i < 10 && !ads.showing(); ++i) hud.world.step(1.0 / 60);
  ASSERT_TRUE(ads.showing());

  hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
  hud.mouse(SDL_MOUSEBUTTONUP, {100, 100});
  hud.mouse(SDL_MOUSEBUTTONDOWN, {300, 800});
  hud.key(SDLK_UP, true);
  EXPECT_EQ(hud.clicks, 0);
  EXPECT_FALSE(hud.stick->dragging());
  EXPECT_EQ(hud.stick->axis_input(), Vec2(0.0f));
  hud.mouse(SDL_MOUSEBUTTONUP, {300, 800});
  EXPECT_TRUE(ads.showing());

  // The close control is in the top right corner: 40 reference pixels in, 140 across (20 and 70 here).
  hud.mouse(SDL_MOUSEBUTTONDOWN, {kWindow.x - 50, 50});
  hud.mouse(SDL_MOUSEBUTTONUP, {kWindow.x - 50, 50});
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(hud.clicks, 0);
}

TEST(Input, KeysStandInForTheStickAndEscapePauses) {
  struct Case {
    SDL_Keycode key;
    Vec2 axis;
  };
  const Case cases[] = {{SDLK_UP, {0, 1}},    {SDLK_w, {0, 1}},  {SDLK_DOWN, {0, -1}}, {SDLK_s, {0, -1}},
                        {SDLK_LEFT, {-1, 0}}, {SDLK_a, {-1, 0}}, {SDLK_RIGHT, {1, 0}}, {SDLK_d, {1, 0}}};
  Hud hud;
  for (const Case& c : cases) {
    hud.key(c.key, true);
    EXPECT_EQ(hud.stick->axis_input(), c.axis) << SDL_GetKeyName(c.key);
    hud.key(c.key, false);
    EXPECT_EQ(hud.stick->axis_input(), Vec2(0.0f)) << SDL_GetKeyName(c.key);
  }
  // Two keys at once make a diagonal, clamped to length 1.
  hud.key(SDLK_UP, true);
  hud.key(SDLK_RIGHT, true);
  EXPECT_NEAR(glm::length(hud.stick->axis_input()), 1.0f, 1e-5f);
  EXPECT_GT(hud.stick->axis_input().x, 0.0f);
  EXPECT_GT(hud.stick->axis_input().y, 0.0f);

  hud.world.clock().set_time_scale(0.5f);
  hud.key(SDLK_ESCAPE, true);
  hud.key(SDLK_ESCAPE, false);
  EXPECT_TRUE(hud.input.paused());
  EXPECT_EQ(hud.world.clock().time_scale(), 0.0f);
  hud.key(SDLK_ESCAPE, true);
  EXPECT_FALSE(hud.input.paused());
  EXPECT_EQ(hud.world.clock().time_scale(), 0.5f) << "the pause gives back the scale it found";
}

// The game sets its own time scale while the player's pause is up (the social cover closing sets 1):
// time stays still under the paused screen, and the resume gives the game the scale it set last.
TEST(Input, TheGamesOwnTimeScaleNeitherBreaksNorIsUndoneByThePause) {
  struct Case {
    const char* what;
    float before, during;
  };
  const Case cases[] = {{"covered before the pause, uncovered during it", 0.0f, 1.0f},
                        {"uncovered before the pause, covered during it", 1.0f, 0.0f}};
  for (const Case& c : cases) {
    Hud hud;
    hud.world.clock().set_time_scale(c.before);
    hud.key(SDLK_ESCAPE, true);
    hud.key(SDLK_ESCAPE, false);
    hud.world.clock().set_time_scale(c.during);
    const Clock::Ticks paused_at = hud.world.clock().ticks();
    hud.world.step(1.0 / 60);
    EXPECT_EQ(hud.world.clock().ticks(), paused_at) << c.what << ": time ran under the paused screen";
    hud.key(SDLK_SPACE, true);
    hud.key(SDLK_SPACE, false);
    EXPECT_FALSE(hud.input.paused()) << c.what;
    EXPECT_EQ(hud.world.clock().time_scale(), c.during) << c.what;
  }
}

TEST(Input, EscapesPauseLetsGoOfTheStickSavesAndTheNextPressOnlyResumes) {
  struct Case {
    const char* what;
    std::function<void(Hud&)> press;
  };
  const Case cases[] = {
      {"a click on the button",
       [](Hud& hud) {
         hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
       }},
      {"a finger on the button",
       [](Hud& hud) {
         hud.finger(SDL_FINGERDOWN, 3, {100, 100});
       }},
      {"a key", [](Hud& hud) { hud.key(SDLK_SPACE, true); }},
      {"Escape again", [](Hud& hud) { hud.key(SDLK_ESCAPE, true); }},
  };
  for (const Case& c : cases) {
    Hud hud;
    auto& pauses = hud.world.create("Pauses").add<AppPauses>();
    hud.mouse(SDL_MOUSEBUTTONDOWN, {300, 800});
    ASSERT_TRUE(hud.stick->dragging());
    hud.key(SDLK_ESCAPE, true);
    hud.key(SDLK_ESCAPE, false);
    EXPECT_TRUE(hud.input.paused()) << c.what;
    EXPECT_FALSE(hud.stick->dragging()) << "the stick is let go under the paused screen";
    EXPECT_EQ(pauses.heard, std::vector<bool>{true}) << "the pause saves as a phone's app leaving does";
    hud.mouse(SDL_MOUSEMOTION, {400, 700});
    hud.mouse(SDL_MOUSEBUTTONUP, {400, 700});
    EXPECT_FALSE(hud.stick->dragging());

    c.press(hud);
    hud.mouse(SDL_MOUSEBUTTONUP, {100, 100});
    hud.finger(SDL_FINGERUP, 3, {100, 100});
    hud.key(SDLK_SPACE, false);
    EXPECT_FALSE(hud.input.paused()) << c.what << " resumes";
    EXPECT_EQ(hud.world.clock().time_scale(), 1.0f) << c.what;
    EXPECT_EQ(pauses.heard, (std::vector<bool>{true, false})) << c.what;
    EXPECT_EQ(hud.clicks, 0) << c.what << " that resumed reached the button";
    EXPECT_FALSE(hud.stick->dragging()) << c.what;
    hud.mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
    hud.mouse(SDL_MOUSEBUTTONUP, {100, 100});
    EXPECT_EQ(hud.clicks, 1) << "after " << c.what << " presses reach the game again";
  }
}

TEST(Input, LosingFocusPausesAPlayersGameOnly) {
  for (const bool player : {true, false}) {
    Hud hud;
    hud.input.set_pause_on_focus_loss(player);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    hud.input.handle(event);
    EXPECT_EQ(hud.input.paused(), player);
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    hud.input.handle(event);
    EXPECT_EQ(hud.input.paused(), player) << "coming back shows the pause until a press";
  }
}

}  // namespace
}  // namespace fh
