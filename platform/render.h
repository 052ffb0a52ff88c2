#pragma once
// What the renderer draws: mesh renderers with an enabled flag, and cameras. Headless runs keep them as
// data; the windowed runtime draws them.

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

/// A view into the scene. The active camera with the highest depth draws last, over the others.
class Camera : public Component {
 public:
  /// Vertical field of view, degrees.
  float field_of_view = 60.0f;
  float near_plane = 0.3f;
  float far_plane = 1000.0f;
  int depth = 0;
};

}  // namespace fh
