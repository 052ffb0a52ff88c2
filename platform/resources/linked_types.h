#pragma once
// The core's own component types register themselves from files nothing else may refer to; the
// resource loader calls these empty functions so that every program reading assets links them in. (The
// backends' archives are linked whole instead: see platform/CMakeLists.txt.)

namespace fh {

void link_ui_types();
void link_render_types();
void link_pool_types();
void link_toast_types();
void link_joystick_types();
void link_effects_types();

}  // namespace fh
