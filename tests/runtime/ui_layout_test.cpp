// UI layout: rectangles by anchors, canvases scaled to the window by height, drawing order by canvas
// order, and the shipped game scene fitting a phone-shaped window at two sizes.

#include "runtime/ui_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/game_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/harvester/harvester_manager.h"
#include "platform/gui.h"
#include "platform/template.h"
#include "platform/world.h"

namespace fh {
namespace {

Box box_of(Vec2 min, Vec2 max) {
  Box box;
  box.min = min;
  box.max = max;
  return box;
}

// Rect is a component (not copyable), so cases hold its fields.
struct RectFields {
  Vec2 anchor_min, anchor_max, pivot, offset, size;
};

Box layout_of(const RectFields& f, const Box& parent) {
  Rect rect;
  rect.anchor_min = f.anchor_min;
  rect.anchor_max = f.anchor_max;
  rect.pivot = f.pivot;
  rect.offset = f.offset;
  rect.size = f.size;
  return layout(rect, parent);
}

void expect_box(const Box& actual, const Box& expected, const std::string& what) {
  EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3f) << what;
  EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3f) << what;
  EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3f) << what;
  EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3f) << what;
}

TEST(UiLayout, PlacesRectsByAnchorsPivotAndOffset) {
  // A parent that does not start at the origin, so a box forgetting the parent's corner shows.
  const Box parent = box_of({100.0f, 200.0f}, {500.0f, 1000.0f});
  struct Case {
    const char* name;
    RectFields rect;
    Box expected;
  };
  const Case cases[] = {
      {"centred, fixed size", RectFields{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
       box_of({250, 575}, {350, 625})},
      {"top right corner, pivot there, pushed in", RectFields{{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {80, 40}},
       box_of({410, 940}, {490, 980})},
      {"stretched over the parent less a margin", RectFields{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {40, 100}},
       box_of({120, 250}, {480, 950})},
      {"stretched across the bottom, fixed height", RectFields{{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}},
       box_of({100, 230}, {500, 350})},
      {"left half, pivot at the left edge", RectFields{{0, 0}, {0.5f, 1}, {0, 0.5f}, {5, 0}, {0, 0}},
       box_of({105, 200}, {305, 1000})},
  };
  for (const Case& c : cases) expect_box(layout_of(c.rect, parent), c.expected, c.name);
}

TEST(UiLayout, ScalesByHeightAndConvertsWindowPoints) {
  const Vec2 reference(1080.0f, 1920.0f);
  struct Case {
    Vec2 window;
    float scale;
    float canvas_width;
  };
  for (const Case& c : {Case{{540, 960}, 0.5f, 1080.0f}, Case{{1080, 1920}, 1.0f, 1080.0f},
                        Case{{960, 960}, 0.5f, 1920.0f}}) {
    const std::string what = std::to_string(c.window.x) + "x" + std::to_string(c.window.y);
    EXPECT_FLOAT_EQ(ui_scale(c.window, reference), c.scale) << what;
    expect_box(canvas_box(c.window, reference), box_of({0, 0}, {c.canvas_width, 1920}), what);
    // The window's top left is the canvas's top left; y runs the other way.
    const Vec2 top_left = window_to_canvas({0, 0}, c.window, c.scale);
    EXPECT_FLOAT_EQ(top_left.x, 0.0f) << what;
    EXPECT_FLOAT_EQ(top_left.y, 1920.0f) << what;
    const Vec2 bottom_right = window_to_canvas(c.window, c.window, c.scale);
    EXPECT_FLOAT_EQ(bottom_right.x, c.canvas_width) << what;
    EXPECT_FLOAT_EQ(bottom_right.y, 0.0f) << what;
    // A box near the canvas's bottom left lands near the window's bottom left, min at its top left.
    const Box on_window = canvas_to_window(box_of({0, 0}, {100, 200}), c.window, c.scale);
    expect_box(on_window, box_of({0, c.window.y - 200 * c.scale}, {100 * c.scale, c.window.y}), what);
  }
}

// Two overlapping full-screen buttons on canvases of different order, plus things that must not show.
struct Screens {
  World world;
  Button* low = nullptr;
  Button* high = nullptr;

  Screens() {
    low = &add_screen("Low", 1);
    high = &add_screen("High", 5);
    Object& hidden = world.create("Hidden", &low->object().transform().parent()->object().transform());
    hidden.add<Rect>();
    hidden.set_active(false);
    world.create("Under hidden", &hidden.transform()).add<Rect>();
    add_screen("Off", 9).object().transform().parent()->object().set_active(false);
    world.step(1.0 / 60);
  }

  Button& add_screen(const std::string& name, int order) {
    Object& canvas = world.create(name);
    canvas.add<Canvas>().sort_order = order;
    Object& button = world.create(name + " button", &canvas.transform());
    Rect& rect = button.add<Rect>();
    rect.anchor_min = Vec2(0.0f);
    rect.anchor_max = Vec2(1.0f);
    rect.size = Vec2(0.0f);
    button.add<Image>();
    return button.add<Button>();
  }
};

TEST(UiLayout, DrawsCanvasesByOrderAndSkipsInactiveObjects) {
  Screens screens;
  const std::vector<UiElement> elements = layout_ui(screens.world, {540, 960});
  // High is made second but has the higher order; Hidden, what is under it and the inactive canvas never
  // show.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].object, &screens.low->object());
  EXPECT_EQ(elements[1].object, &screens.high->object());
  expect_box(elements[1].box, box_of({0, 0}, {1080, 1920}), "full-screen button");
  EXPECT_FLOAT_EQ(elements[1].scale, 0.5f);
}

TEST(UiLayout, APressLandsOnTheTopmostThingThatTakesPresses) {
  const Vec2 window(540, 960);
  const Vec2 on_screen(100, 100);
  // Things drawn over the high button, on its canvas.
  const auto cover = [](Screens& s, const char* name, bool image, bool label) -> Object& {
    Object& over = s.world.create(name, s.high->object().transform().parent());
    Rect& rect = over.add<Rect>();
    rect.anchor_min = Vec2(0.0f);
    rect.anchor_max = Vec2(1.0f);
    rect.size = Vec2(0.0f);
    if (image) over.add<Image>();
    if (label) over.add<Label>().text = name;
    return over;
  };
  struct Case {
    const char* name;
    std::function<void(Screens&)> change;
    Vec2 point;
    Hit::Kind kind;
    Button* Screens::*button;  // the one pressed, for Hit::Kind::Button
  };
  const auto none = [](Screens&) {};
  const Case cases[] = {
      {"the top button", none, on_screen, Hit::Kind::Button, &Screens::high},
      {"a top button that is not interactable swallows it", [](Screens& s) { s.high->interactable = false; },
       on_screen, Hit::Kind::Swallowed, nullptr},
      {"a disabled top button swallows it", [](Screens& s) { s.high->set_enabled(false); }, on_screen,
       Hit::Kind::Swallowed, nullptr},
      {"a top button with its image off still takes it",
       [](Screens& s) { s.high->object().get<Image>()->set_enabled(false); }, on_screen, Hit::Kind::Button,
       &Screens::high},
      {"a hidden top screen leaves it to the one below",
       [](Screens& s) { s.high->object().transform().parent()->object().set_active(false); }, on_screen,
       Hit::Kind::Button, &Screens::low},
      {"a backdrop drawn over the top button swallows it",
       [&](Screens& s) { cover(s, "Backdrop", true, false); }, on_screen, Hit::Kind::Swallowed, nullptr},
      {"a label drawn over the top button lets it through",
       [&](Screens& s) { cover(s, "Caption", false, true); }, on_screen, Hit::Kind::Button, &Screens::high},
      {"a picture drawn on the top button passes it up to the button",
       [](Screens& s) {
         Object& icon = s.world.create("Icon", &s.high->object().transform());
         icon.add<Rect>().size = Vec2(4000.0f);
         icon.add<Image>();
       },
       on_screen, Hit::Kind::Button, &Screens::high},
      {"off the window nothing", none, Vec2(-5, 100), Hit::Kind::Nothing, nullptr},
  };
  for (const Case& c : cases) {
    Screens screens;
    c.change(screens);
    screens.world.step(1.0 / 60);
    // The hit names things in the world, so the layout it came from may go at once.
    const Hit hit = hit_test(layout_ui(screens.world, window), c.point, window);
    EXPECT_EQ(hit.kind, c.kind) << c.name;
    EXPECT_EQ(hit.button, c.button ? screens.*c.button : nullptr) << c.name;
    EXPECT_EQ(hit.joystick, nullptr) << c.name;
  }
}

TEST(UiLayout, ShippedGameSceneFitsTheWindow) {
  for (const Vec2 window : {Vec2(540, 960), Vec2(1080, 1920)}) {
    World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
    world.set_scene_builder(app::build_game_scene);
    world.step(1.0 / 60);
    // Every screen, shown or not: the shop and the end-of-level screens must fit as well as the HUD.
    const std::vector<UiElement> elements = layout_ui(world, window, true);
    ASSERT_FALSE(elements.empty()) << "the game scene has no UI";
    int buttons = 0;
    for (const UiElement& e : elements) {
      const Box on_window = canvas_to_window(e.box, window, e.scale);
      const std::string what =
          e.object->path() + " at " + std::to_string(window.x) + "x" + std::to_string(window.y);
      EXPECT_GE(on_window.min.x, -0.5f) << what;
      EXPECT_GE(on_window.min.y, -0.5f) << what;
      EXPECT_LE(on_window.max.x, window.x + 0.5f) << what;
      EXPECT_LE(on_window.max.y, window.y + 0.5f) << what;
      EXPECT_GE(e.box.size().x, 0.0f) << what;
      EXPECT_GE(e.box.size().y, 0.0f) << what;
      buttons += e.object->get<Button>() ? 1 : 0;
    }
    EXPECT_GT(buttons, 0) << "the game scene has no button";
  }
}

bool overlap(const Box& a, const Box& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// On the first level the joystick shows at rest where a thumb would take it; it leaves every part of the
// HUD clear, the bin's bar and count among them.
TEST(UiLayout, TheJoystickAtRestLeavesTheHudClear) {
  for (const Vec2 window : {Vec2(540, 960), Vec2(1080, 1920), Vec2(720, 1280)}) {
    SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y));
    World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
    world.set_scene_builder(app::build_game_scene);
    world.step(1.0 / 60);
    const std::vector<UiElement> elements = layout_ui(world, window);
    std::vector<const UiElement*> stick, hud;
    for (const UiElement& e : elements) {
      const std::string path = e.object->path();
      const Box on_window = canvas_to_window(e.box, window, e.scale);
      const bool whole_screen = on_window.size().x >= window.x - 1 && on_window.size().y >= window.y - 1;
      if (path.find("/Joystick/Background") != std::string::npos)
        stick.push_back(&e);
      else if (path.find("/HUD Canvas/") != std::string::npos && !whole_screen)
        hud.push_back(&e);
    }
    ASSERT_EQ(stick.size(), 2u) << "the background and its handle, shown at rest";
    ASSERT_FALSE(hud.empty());
    for (const UiElement* s : stick)
      for (const UiElement* h : hud)
        EXPECT_FALSE(
            overlap(canvas_to_window(s->box, window, s->scale), canvas_to_window(h->box, window, h->scale)))
            << s->object->path() << " covers " << h->object->path();
  }
}

// The boxes drawn for each shop's marker (its round image, its letters, its metres) and for the HUD's own
// texts and controls, on a 540 x 960 window, as the scene stands after its last frame.
struct MarkerLayout {
  std::vector<Box> up, fresh, hud;
  std::vector<std::string> hud_names;
};

MarkerLayout marker_layout(World& world) {
  const Vec2 window(540, 960);
  MarkerLayout out;
  for (const UiElement& e : layout_ui(world, window)) {
    const Image* image = e.object->get<Image>();
    const Label* label = e.object->get<Label>();
    const bool drawn = (image && image->active_and_enabled()) ||
                       (label && label->active_and_enabled() && !label->text.empty());
    if (!drawn) continue;
    const std::string path = e.object->path();
    const Box box = canvas_to_window(e.box, window, e.scale);
    const bool whole_screen = box.size().x >= window.x - 1 && box.size().y >= window.y - 1;
    if (path.find("/Upgrade Marker") != std::string::npos)
      out.up.push_back(box);
    else if (path.find("/Harvester Marker") != std::string::npos)
      out.fresh.push_back(box);
    else if (!whole_screen && path.find("/Coin Flights/") == std::string::npos &&
             (path.find("/HUD Canvas/") != std::string::npos ||
              path.find("/HUD Controls Canvas/") != std::string::npos ||
              path.find("/Frame Rate Canvas/") != std::string::npos)) {
      out.hud.push_back(box);
      out.hud_names.push_back(path);
    }
  }
  // The frame-rate readout drawn by the immediate-mode GUI, in the phone's (here the window's) pixels.
  for (const Gui::Label& label : world.service<Gui>().labels()) {
    Box box;
    box.min = label.position;
    box.max = label.position + label.size;
    out.hud.push_back(box);
    out.hud_names.push_back("the GUI's \"" + label.text + "\"");
  }
  return out;
}

// What overlaps in `layout`, named, or empty.
std::string marker_overlaps(const MarkerLayout& layout) {
  std::string found;
  const auto check = [&](const std::vector<Box>& marker, const char* name) {
    for (const Box& m : marker)
      for (std::size_t i = 0; i < layout.hud.size(); ++i)
        if (overlap(m, layout.hud[i])) found += std::string(name) + " covers " + layout.hud_names[i] + "; ";
  };
  check(layout.up, "UP");
  check(layout.fresh, "NEW");
  for (const Box& a : layout.up)
    for (const Box& b : layout.fresh)
      if (overlap(a, b)) found = found.empty() || found.back() != '!' ? found + "UP and NEW overlap!" : found;
  return found;
}

// Wherever the harvester is on the field or the deck, and while the deck rides on to the next field, the
// shops' markers keep clear of the HUD's own texts and controls and of each other.
TEST(UiLayout, TheShopMarkersKeepClearOfTheHudAndOfEachOther) {
  World world(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  world.set_scene_builder(app::build_game_scene);
  world.step(1.0 / 60);
  Transform& harvester = game::HarvesterManager::Instance()->transform();
  int seen = 0;
  for (float x = -20.0f; x <= 20.0f; x += 5.0f) {
    for (float z = -13.0f; z <= 57.0f; z += 5.0f) {
      if (std::abs(x) > 12.0f && z > -11.0f && z < 3.0f) continue;  // on a shop's pad, which opens the shop
      harvester.set_position(Vec3(x, 5.12f, z));
      world.step(1.0 / 60);  // the camera follows at once
      const MarkerLayout layout = marker_layout(world);
      if (layout.up.empty() && layout.fresh.empty()) continue;
      ++seen;
      EXPECT_EQ(marker_overlaps(layout), "") << "the harvester at " << x << ", " << z;
    }
  }
  EXPECT_GT(seen, 0) << "the markers showed somewhere";

  // The level completed and the next one started: the deck's ride.
  game::LevelManager& levels = *game::LevelManager::Instance();
  levels.collectionCount = static_cast<float>(levels.farmCount[0]);
  game::GameManager::Instance()->LevelCompleted(levels.collectionCount);
  for (int frame = 0; frame < 125; ++frame) world.step(1.0 / 60);
  levels.NextLevel();
  for (int frame = 0; frame < 200; ++frame) {
    world.step(1.0 / 60);
    EXPECT_EQ(marker_overlaps(marker_layout(world)), "") << "frame " << frame << " of the ride";
  }
}

}  // namespace
}  // namespace fh
