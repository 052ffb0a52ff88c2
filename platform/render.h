#pragma once
// What the renderer draws: mesh renderers with an enabled flag, and cameras. Headless runs keep them as
// data; the windowed runtime draws them.

#include <glm/mat4x4.hpp>
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace fh {

/// Draws one of the built-in meshes at its object's transform. Switching it off (set_enabled) hides it
/// and nothing else.
class MeshRenderer : public Component {
 public:
  /// "box", "cylinder", "sphere", "cone" or "plane"; unit sized, scaled by the transform.
  std::string mesh = "box";
  Colour colour{1.0f};
};

class World;

/// The size of the screen the game is drawn on, in pixels. The windowed runtime keeps it up to date;
/// headless it stays at the portrait phone size the game is laid out for.
class Screen {
 public:
  explicit Screen(World&) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void set_size(int width, int height);

 private:
  int width_ = 540;
  int height_ = 960;
};

/// A view into the scene. The active camera with the highest depth draws last, over the others.
class Camera : public Component {
 public:
  /// The camera the player looks through: the active, enabled camera with the highest depth, or null.
  static Camera* main(const World& world);

  /// World space to clip space, for a screen of `aspect` width over height. The world is left-handed.
  glm::mat4 view_projection(float aspect) const;
  /// Where `point` shows on the screen: x and y in pixels from the bottom left, z its distance in front
  /// of the camera in world units (negative behind it).
  Vec3 world_to_screen(Vec3 point) const;

  /// Vertical field of view, degrees.
  float field_of_view = 60.0f;
  float near_plane = 0.3f;
  float far_plane = 1000.0f;
  int depth = 0;
};

}  // namespace fh
