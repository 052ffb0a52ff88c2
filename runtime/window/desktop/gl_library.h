#pragma once
// The desktop's GL names: libepoxy, which finds the driver's OpenGL 3.3 core functions at run time.

#include <epoxy/gl.h>
