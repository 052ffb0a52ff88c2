// The pointer, as a player's finger and the autoplay bot's taps both drive it: a press lands on the topmost
// thing drawn under it that takes presses and goes up to its button, a screen's backdrop or a dead button
// keeps presses from what lies below, the stick takes what no control wants, and an ad on screen answers
// only in its close control.

#include "runtime/pointer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/world.h"
#include "tests/runtime/stretch.h"

namespace fh {
namespace {

constexpr double kFrame = 1.0 / 60;
const Vec2 kWindow(540.0f, 960.0f);

using test::stretch;

Rect& pinned(Object& object, Vec2 anchor, Vec2 offset, Vec2 size) {
  Rect& rect = object.add<Rect>();
  rect.anchor_min = rect.anchor_max = rect.pivot = anchor;
  rect.offset = offset;
  rect.size = size;
  return rect;
}

// The game's screens in small, on the 1080 x 1920 canvas; window points below are for 540 x 960.
//  - the HUD: the full-screen stick (a see-through touch area, its background shown from the start at
//    window 195..345 x 675..825), a coins label in the top right corner (340..540 x 0..50) and a PLAY
//    button in the top left (0..200 x 0..100) carrying an icon (10..60 x 25..75) and a caption
//    (90..190 x -25..125) that hangs out below it;
//  - the shop, drawn over the HUD and hidden at first: a full-screen backdrop and a BUY button at the
//    bottom (170..370 x 810..910).
struct Screens {
  World world;
  Pointer pointer{world};
  Joystick* stick = nullptr;
  Button* play = nullptr;
  Button* buy = nullptr;
  Object* shop = nullptr;
  int play_clicks = 0;
  int buy_clicks = 0;

  Screens() {
    Object& hud = world.create("HUD");
    hud.add<Canvas>();
    Object& area = world.create("Joystick", &hud.transform());
    stretch(area);
    area.add<Image>().colour = Colour(1.0f, 1.0f, 1.0f, 0.0f);
    Object& background = world.create("Background", &area.transform());
    pinned(background, Vec2(0.0f), Vec2(540.0f, 420.0f), Vec2(300.0f)).pivot = Vec2(0.5f);
    background.add<Image>();
    Object& handle = world.create("Handle", &background.transform());
    handle.add<Rect>().size = Vec2(130.0f);
    handle.add<Image>();
    stick = &area.add<Joystick>();

    Object& coins = world.create("Coins", &hud.transform());
    pinned(coins, Vec2(1.0f), Vec2(0.0f), Vec2(400.0f, 100.0f));
    coins.add<Label>().text = "Coins: 0";

    Object& button = world.create("Play", &hud.transform());
    pinned(button, Vec2(0.0f, 1.0f), Vec2(0.0f), Vec2(400.0f, 200.0f));
    button.add<Image>();
    play = &button.add<Button>();
    play->on_click = [this] { ++play_clicks; };
    Object& icon = world.create("Icon", &button.transform());
    pinned(icon, Vec2(0.0f, 0.5f), Vec2(20.0f, 0.0f), Vec2(100.0f));
    icon.add<Image>();
    Object& caption = world.create("Caption", &button.transform());
    pinned(caption, Vec2(1.0f, 0.5f), Vec2(-20.0f, 0.0f), Vec2(200.0f, 300.0f));
    caption.add<Label>().text = "PLAY";

    shop = &world.create("Shop");
    shop->add<Canvas>().sort_order = 5;
    Object& backdrop = world.create("Backdrop", &shop->transform());
    stretch(backdrop);
    backdrop.add<Image>().colour = Colour(0.1f, 0.1f, 0.1f, 0.9f);
    Object& buy_button = world.create("Buy", &shop->transform());
    pinned(buy_button, Vec2(0.5f, 0.0f), Vec2(0.0f, 100.0f), Vec2(400.0f, 200.0f));
    buy_button.add<Image>();
    buy = &buy_button.add<Button>();
    buy->on_click = [this] { ++buy_clicks; };
    shop->set_active(false);

    pointer.set_window(kWindow);
    world.step(kFrame);
  }

  void open_shop() { shop->set_active(true); }

  // An interstitial on screen, long enough to outlast the test.
  void show_ad() {
    Ads& ads = world.service<Ads>();
    AdNetworkSettings settings;
    settings.load_latency = 0.1;
    settings.interstitial_length = 60.0;
    ads.configure(settings);
    ad = ads.make_interstitial(std::string(Ads::kTestInterstitialUnit));
    ad->load(AdRequest{});
    for (int i = 0; i < 60 && !ad->is_loaded(); ++i) world.step(kFrame);
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    for (int i = 0; i < 10 && !ads.showing(); ++i) world.step(kFrame);
    ASSERT_TRUE(ads.showing());
  }

  std::shared_ptr<InterstitialAd> ad;
};

// Points on the screens above.
const Vec2 kPlayBody(75, 10);
const Vec2 kPlayIcon(35, 50);
const Vec2 kPlayCaption(140, 50);
const Vec2 kCaptionBelowPlay(140, 115);
const Vec2 kCoins(440, 25);
const Vec2 kOpenField(400, 400);
const Vec2 kStickBackground(270, 750);
const Vec2 kBuy(270, 860);
// The ad's close control: 40 reference pixels in from the top right corner, 140 across.
const Vec2 kAdClose(kWindow.x - 55, 55);

enum class Gets { Play, Buy, Stick, Nobody };

TEST(Pointer, APressGoesToWhatIsDrawnOnTopUnderIt) {
  struct Case {
    const char* name;
    std::function<void(Screens&)> change;
    Vec2 point;
    Gets gets;
  };
  const auto none = [](Screens&) {};
  const auto shop = [](Screens& s) { s.open_shop(); };
  const Case cases[] = {
      {"a button", none, kPlayBody, Gets::Play},
      {"a button's caption", none, kPlayCaption, Gets::Play},
      {"an icon drawn on a button", none, kPlayIcon, Gets::Play},
      {"a caption hanging past its button's edge", none, kCaptionBelowPlay, Gets::Stick},
      {"a HUD label over the stick", none, kCoins, Gets::Stick},
      {"the open field", none, kOpenField, Gets::Stick},
      {"the stick's own background", none, kStickBackground, Gets::Stick},
      {"the shop's backdrop over a HUD button", shop, kPlayBody, Gets::Nobody},
      {"the shop's backdrop over the stick", shop, kOpenField, Gets::Nobody},
      {"the shop's backdrop over the stick's background", shop, kStickBackground, Gets::Nobody},
      {"the shop's own button", shop, kBuy, Gets::Buy},
      {"a button that is not interactable", [](Screens& s) { s.play->interactable = false; }, kPlayBody,
       Gets::Nobody},
      {"the icon of a button that is not interactable", [](Screens& s) { s.play->interactable = false; },
       kPlayIcon, Gets::Nobody},
      {"a disabled button", [](Screens& s) { s.play->set_enabled(false); }, kPlayBody, Gets::Nobody},
      {"where a hidden button was", [](Screens& s) { s.play->object().set_active(false); }, kPlayBody,
       Gets::Stick},
      {"the field while the game has taken the stick away",
       [](Screens& s) { s.stick->object().get<Image>()->set_enabled(false); }, kOpenField, Gets::Nobody},
  };
  for (const Case& c : cases) {
    Screens s;
    c.change(s);
    s.world.step(kFrame);

    s.pointer.down(c.point);
    EXPECT_TRUE(s.pointer.held()) << c.name;
    EXPECT_EQ(s.stick->dragging(), c.gets == Gets::Stick) << c.name;
    s.world.step(kFrame);
    s.pointer.up(c.point);
    EXPECT_FALSE(s.pointer.held()) << c.name;
    EXPECT_FALSE(s.stick->dragging()) << c.name;
    EXPECT_EQ(s.play_clicks, c.gets == Gets::Play ? 1 : 0) << c.name;
    EXPECT_EQ(s.buy_clicks, c.gets == Gets::Buy ? 1 : 0) << c.name;

    // A tap says whether it pressed anything; the stick is no press.
    EXPECT_EQ(tap(s.pointer, c.point), c.gets == Gets::Play || c.gets == Gets::Buy) << c.name;
    EXPECT_EQ(s.play_clicks + s.buy_clicks, c.gets == Gets::Play || c.gets == Gets::Buy ? 2 : 0) << c.name;
  }
}

TEST(Pointer, AButtonClicksOnlyWhenThePressLiftsOnIt) {
  struct Case {
    const char* name;
    Vec2 down;
    std::function<void(Screens&)> meanwhile;
    Vec2 up;
    int clicks;
  };
  const auto none = [](Screens&) {};
  const Case cases[] = {
      {"lifted where it went down", kPlayBody, none, kPlayBody, 1},
      {"lifted on the same button's caption", kPlayBody, none, kPlayCaption, 1},
      {"slid off the button", kPlayBody, none, kOpenField, 0},
      {"pressed on the field and slid onto the button", kOpenField, none, kPlayBody, 0},
      {"covered by the shop before it lifted", kPlayBody, [](Screens& s) { s.open_shop(); }, kPlayBody, 0},
      {"made not interactable before it lifted", kPlayBody, [](Screens& s) { s.play->interactable = false; },
       kPlayBody, 0},
      {"gone before it lifted", kPlayBody, [](Screens& s) { s.world.destroy(s.play->object()); }, kPlayBody,
       0},
  };
  for (const Case& c : cases) {
    Screens s;
    s.pointer.down(c.down);
    c.meanwhile(s);
    s.world.step(kFrame);
    s.pointer.move(c.up);
    s.world.step(kFrame);
    s.pointer.up(c.up);
    EXPECT_EQ(s.play_clicks, c.clicks) << c.name;
    EXPECT_FALSE(s.stick->dragging()) << c.name;
  }
}

TEST(Pointer, WhileAnAdShowsOnlyItsCloseControlAnswers) {
  Screens s;
  s.show_ad();
  if (HasFatalFailure()) return;
  Ads& ads = s.world.service<Ads>();
  const std::optional<Vec2> play = screen_point(s.world, *s.play, s.pointer.window());
  ASSERT_TRUE(play);

  EXPECT_FALSE(tap(s.pointer, *play)) << "the ad covers the button";
  s.pointer.down(kOpenField);
  EXPECT_FALSE(s.stick->dragging()) << "the ad covers the stick";
  s.pointer.up(kOpenField);
  EXPECT_EQ(s.play_clicks, 0);
  EXPECT_TRUE(ads.showing());

  EXPECT_TRUE(tap(s.pointer, kAdClose));
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(s.play_clicks, 0) << "closing the ad presses nothing under it";

  // The ad gone, the same taps reach the game again; the corner is only the stick's now.
  EXPECT_TRUE(tap(s.pointer, *play));
  EXPECT_EQ(s.play_clicks, 1);
  EXPECT_FALSE(tap(s.pointer, kAdClose));
}

TEST(Pointer, ScreenPointIsTheCentreOfALaidOutButton) {
  struct Case {
    const char* name;
    Vec2 window;
    bool buy;  // else PLAY
    std::function<void(Screens&)> change;
    std::optional<Vec2> point;
  };
  const auto none = [](Screens&) {};
  const auto shop = [](Screens& s) { s.open_shop(); };
  const Case cases[] = {
      {"PLAY, phone window", kWindow, false, none, Vec2(100, 50)},
      {"PLAY, full-size window", {1080, 1920}, false, none, Vec2(200, 100)},
      {"PLAY, square window (a wider canvas)", {960, 960}, false, none, Vec2(100, 50)},
      {"BUY, shop open", kWindow, true, shop, Vec2(270, 860)},
      {"BUY, shop open, square window", {960, 960}, true, shop, Vec2(480, 860)},
      {"BUY on the hidden shop", kWindow, true, none, std::nullopt},
      {"PLAY hidden", kWindow, false, [](Screens& s) { s.play->object().set_active(false); }, std::nullopt},
  };
  for (const Case& c : cases) {
    Screens s;
    c.change(s);
    s.world.step(kFrame);
    Button& button = c.buy ? *s.buy : *s.play;
    const std::optional<Vec2> point = screen_point(s.world, button, c.window);
    ASSERT_EQ(point.has_value(), c.point.has_value()) << c.name;
    if (!point) continue;
    EXPECT_NEAR(point->x, c.point->x, 1e-3f) << c.name;
    EXPECT_NEAR(point->y, c.point->y, 1e-3f) << c.name;
    // The point is where a tap presses that button, as the bot taps it.
    s.pointer.set_window(c.window);
    EXPECT_TRUE(tap(s.pointer, *point)) << c.name;
    EXPECT_EQ(c.buy ? s.buy_clicks : s.play_clicks, 1) << c.name;
  }
}

}  // namespace
}  // namespace fh
