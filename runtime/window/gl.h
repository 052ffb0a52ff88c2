#pragma once
// The renderer's one way to OpenGL. It keeps to what OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2) share;
// the GL names come from the backend's gl_library.h, which the build puts on the window's include path
// (epoxy on the desktop, the browser's GLES 3 headers there), and these few differ by backend.

#include <gl_library.h>

namespace fh::gl {

/// The version line every shader of ours, and ImGui's, starts with: "#version 330 core" on the desktop,
/// "#version 300 es" in the browser. The shaders' bodies are the same in both.
extern const char* const kShaderVersion;

/// glMultiDrawElements where the GL has it; WebGL 2 has it only through an extension, and where that is
/// missing the spans are drawn one call each.
void multi_draw_elements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets,
                         GLsizei draw_count);

}  // namespace fh::gl
