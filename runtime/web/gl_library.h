#pragma once
// The browser's GL names: emscripten's OpenGL ES 3.0, which it maps onto WebGL 2, and the WebGL
// extensions' entry points beside them (multi-draw is among WebGL 1's).

#include <GLES3/gl3.h>
#include <webgl/webgl1_ext.h>
