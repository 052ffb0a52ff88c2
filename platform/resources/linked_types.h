#pragma once
// The platform's own component types register themselves from files nothing else may refer to; the
// resource loader calls these empty functions so that every program reading assets links them in.

namespace fh {

void link_ui_types();
void link_render_types();
void link_physics_types();

}  // namespace fh
