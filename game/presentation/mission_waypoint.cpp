#include "game/presentation/mission_waypoint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render.h"

namespace fh::game {
namespace {

// The height a marker shows, in pixels: its round image (the parent of `meter`) and the metres beside it,
// from the higher top to the lower bottom.
float ShownHeight(const Label& meter, Vec2 screen) {
  const Rect* metres = meter.object().get<Rect>();
  const Transform* parent = meter.transform().parent();
  const Rect* image = parent ? parent->object().get<Rect>() : nullptr;
  if (!metres || !image) return 0.0f;
  const float imageHeight = image->pixel_size(screen).y;
  const float metresHeight = metres->pixel_size(screen).y;
  const float scale = metres->size.y != 0.0f ? metresHeight / metres->size.y : 0.0f;
  // The metres' middle, from the image's middle.
  const float middle = (metres->anchor_min.y - 0.5f) * imageHeight + metres->offset.y * scale +
                       (0.5f - metres->pivot.y) * metresHeight;
  const float top = std::max(imageHeight / 2.0f, middle + metresHeight / 2.0f);
  const float bottom = std::min(-imageHeight / 2.0f, middle - metresHeight / 2.0f);
  return top - bottom;
}

}  // namespace

const Register<MissionWaypoint> mission_waypoint_type("MissionWaypoint", [](auto& f) {
  f.field("img", &MissionWaypoint::img);
  f.field("target", &MissionWaypoint::target);
  f.field("meter", &MissionWaypoint::meter);
  f.field("offset", &MissionWaypoint::offset);
});

void MissionWaypoint::on_frame() {
  const Screen& screen = world().service<Screen>();
  const Vec2 pixels(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
  Rect& rect = *img->object().get<Rect>();
  const Vec2 r = rect.pixel_size(pixels);
  const float minX = r.x / 2.0f, maxX = pixels.x - minX;
  const float minY = r.y / 2.0f, maxY = pixels.y - minY;

  const Vec3 projected = Camera::main(world())->world_to_screen(target->position() + offset);
  float px = projected.x, py = projected.y;
  // Behind is judged from this object, not the camera: a target behind goes to the edge opposite the
  // side it projects to, which is where turning toward it brings it into view.
  const float d = dot(target->position() - transform().position(), transform().forward());
  if (d < 0.0f) px = px < static_cast<float>(screen.width() / 2) ? maxX : minX;
  px = std::clamp(px, minX, maxX);
  py = std::clamp(py, minY, maxY);
  py = ClearOfEarlierMarkers(px, py, pixels);
  placed = Vec2(px, py);
  rect.place_at_pixel(placed, pixels);

  const float metres = distance(target->position(), transform().position());
  meter->text = std::to_string(static_cast<int>(metres)) + "m";
}

float MissionWaypoint::ClearOfEarlierMarkers(float px, float py, Vec2 screen) const {
  const Transform* parent = transform().parent();
  if (!parent) return py;
  const float across = img->object().get<Rect>()->pixel_size(screen).x;
  const float along = ShownHeight(*meter, screen);
  for (const Transform* sibling : parent->children()) {
    if (sibling == &transform()) break;
    const MissionWaypoint* other = sibling->object().get<MissionWaypoint>();
    if (!other || !other->active_and_enabled() || !other->img->object().active_in_hierarchy()) continue;
    const Vec2 at = other->placed;
    // Toward the screen's middle, where there is room.
    if (std::abs(px - at.x) < across && std::abs(py - at.y) < along)
      py = at.y > screen.y / 2.0f ? at.y - along : at.y + along;
  }
  return py;
}

}  // namespace fh::game
