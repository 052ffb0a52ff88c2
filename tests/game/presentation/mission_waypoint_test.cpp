// The off-screen marker: over the target's screen point when it is in view, pinned to the edges when it
// is off screen or behind the marker's own object, and the whole metres to the target beside it.

#include "game/presentation/mission_waypoint.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {
namespace {

// A camera at the origin looking along +z, the waypoint on the same spot, and a 100 x 100 marker on a
// canvas authored for 1080 x 1920, on the 540 x 960 headless screen (half scale: a 50 pixel marker).
struct Marker {
  World world;
  Transform* target = nullptr;
  Rect* rect = nullptr;
  Label* meter = nullptr;

  Marker() {
    world.create("Camera").add<Camera>();
    Object& canvas = world.create("Canvas");
    canvas.add<Canvas>();
    Object& image = world.create("Marker", &canvas.transform());
    rect = &image.add<Rect>();
    rect->size = Vec2(100.0f);
    Object& label = world.create("Distance", &image.transform());
    label.add<Rect>();
    meter = &label.add<Label>();
    target = &world.create("Target").transform();
    auto& waypoint = world.create("Waypoint").add<MissionWaypoint>();
    waypoint.img = &image.add<Image>();
    waypoint.target = target;
    waypoint.meter = meter;
  }
  /// Where the marker's pivot shows, in screen pixels from the bottom left, after a frame.
  Vec2 placed_at(Vec3 position) {
    target->set_position(position);
    world.step(1.0 / 60);
    EXPECT_EQ(rect->anchor_min, Vec2(0.0f));
    return rect->offset * 0.5f;
  }
};

constexpr float kMin = 25.0f;  // half the marker
constexpr float kMaxX = 540.0f - kMin, kMaxY = 960.0f - kMin;

struct Placement {
  const char* name;
  Vec3 target;
  // Expected x and y; a negative y means "as projected" (checked against the camera).
  float x, y;
};

TEST(MissionWaypoint, SitsOnTheTargetOrPinsToTheEdgeItShouldTurnTo) {
  const Placement cases[] = {
      {"straight ahead, on screen", {0, 0, 12.9f}, 270.0f, 480.0f},
      {"ahead, far to the right", {200, 0, 10}, kMaxX, 480.0f},
      {"ahead, far up and to the left", {-200, 900, 10}, kMin, kMaxY},
      {"behind, projecting into the left half", {3, 0, -10}, kMaxX, -1.0f},
      {"behind, projecting into the right half", {-3, 0, -10}, kMin, -1.0f},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    Marker m;
    const Vec2 at = m.placed_at(c.target);
    EXPECT_NEAR(at.x, c.x, 1e-3f);
    const float y = c.y >= 0.0f ? c.y : Camera::main(m.world)->world_to_screen(c.target).y;
    EXPECT_NEAR(at.y, std::clamp(y, kMin, kMaxY), 1e-3f);
  }
}

TEST(MissionWaypoint, TheLabelGivesWholeMetresFromItsOwnObject) {
  const std::pair<Vec3, const char*> cases[] = {
      {{0, 0, 12.9f}, "12m"}, {{0, 0, 0.4f}, "0m"}, {{3, 0, -4}, "5m"}, {{0, 120, 0}, "120m"}};
  for (const auto& [target, text] : cases) {
    Marker m;
    m.placed_at(target);
    EXPECT_EQ(m.meter->text, text);
  }
}

}  // namespace
}  // namespace fh::game
