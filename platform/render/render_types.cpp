// How asset files name the renderer's components and their fields.

#include "platform/registry.h"
#include "platform/render.h"

namespace fh {
namespace {

const Register<MeshRenderer> mesh_renderer_type("MeshRenderer", [](auto& f) {
  f.field("mesh", &MeshRenderer::mesh);
  f.field("colour", &MeshRenderer::colour);
});
const Register<Camera> camera_type("Camera", [](auto& f) {
  f.field("fieldOfView", &Camera::field_of_view);
  f.field("near", &Camera::near_plane);
  f.field("far", &Camera::far_plane);
  f.field("depth", &Camera::depth);
});

}  // namespace

void link_render_types() {}

}  // namespace fh
