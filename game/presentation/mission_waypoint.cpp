#include "game/presentation/mission_waypoint.h"

#include <algorithm>
#include <string>

#include "platform/render.h"

namespace fh::game {

const Register<MissionWaypoint> mission_waypoint_type("MissionWaypoint", [](auto& f) {
  f.required("img", &MissionWaypoint::img);
  f.required("target", &MissionWaypoint::target);
  f.required("meter", &MissionWaypoint::meter);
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
  rect.place_at_pixel(Vec2(px, py), pixels);

  const float metres = distance(target->position(), transform().position());
  meter->text = std::to_string(static_cast<int>(metres)) + "m";
}

}  // namespace fh::game
