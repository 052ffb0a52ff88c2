#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "platform/render.h"
#include "platform/world.h"

namespace fh {

void Screen::set_size(int width, int height) {
  // A minimised window reports nothing; keep the last real size rather than divide by zero later.
  if (width > 0 && height > 0) {
    width_ = width;
    height_ = height;
  }
}

namespace {

// The world's cameras that are active and enabled, in the order they became so.
struct Cameras {
  explicit Cameras(World&) {}
  std::vector<Ref<Camera>> live;
};

}  // namespace

void Camera::on_enabled() {
  world().service<Cameras>().live.emplace_back(this);
}

void Camera::on_disabled() {
  std::erase(world().service<Cameras>().live, Ref<Camera>(this));
}

Camera* Camera::main(World& world) {
  Camera* best = nullptr;
  for (const Ref<Camera>& camera : world.service<Cameras>().live)
    if (camera && (!best || camera->depth > best->depth)) best = camera.get();
  return best;
}

glm::mat4 Camera::view_projection(float aspect) const {
  const Transform& eye = transform();
  const Vec3 position = eye.position();
  const glm::mat4 view = glm::lookAtLH(position, position + eye.forward(), eye.up());
  const glm::mat4 projection =
      glm::perspectiveLH_NO(glm::radians(field_of_view), aspect, near_plane, far_plane);
  return projection * view;
}

Vec3 Camera::world_to_screen(Vec3 point) const {
  const Screen& screen = world().service<Screen>();
  const float width = static_cast<float>(screen.width()), height = static_cast<float>(screen.height());
  const glm::vec4 clip = view_projection(width / height) * glm::vec4(point, 1.0f);
  // In a left-handed perspective w is the distance along the view direction.
  const float w = clip.w != 0.0f ? clip.w : 1e-6f;
  return Vec3((clip.x / w * 0.5f + 0.5f) * width, (clip.y / w * 0.5f + 0.5f) * height, clip.w);
}

}  // namespace fh
