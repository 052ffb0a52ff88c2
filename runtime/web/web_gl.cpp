#include <emscripten/html5_webgl.h>

#include "runtime/window/gl.h"

namespace fh::gl {

const char* const kShaderVersion = "#version 300 es";

void multi_draw_elements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets,
                         GLsizei draw_count) {
  // Asked once, of the one context the game draws in: the answer does not change while it lives.
  static const bool extension =
      emscripten_webgl_enable_WEBGL_multi_draw(emscripten_webgl_get_current_context()) == EM_TRUE;
  if (extension) {
    glMultiDrawElementsWEBGL(mode, counts, type, offsets, draw_count);
    return;
  }
  for (GLsizei i = 0; i < draw_count; ++i) glDrawElements(mode, counts[i], type, offsets[i]);
}

}  // namespace fh::gl
