/*
 * Supplies the desktop's shader version line and passes multi-draws straight to OpenGL, which has
 * them in core.
 */
#include "runtime/window/gl.h"

namespace fh::gl {

const char* const kShaderVersion = "#version 330 core";

void multi_draw_elements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets,
                         GLsizei draw_count) {
  glMultiDrawElements(mode, counts, type, offsets, draw_count);
}

}  // namespace fh::gl
