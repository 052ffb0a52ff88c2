#pragma once
// The pictures a Sprite names by its shape, drawn into an ImGui draw list: the HUD's icons, the rounded
// button, panel and bar bodies, and the small icons on the buttons.

#include <imgui.h>

#include <string_view>

#include "platform/math.h"
#include "runtime/ui_layout.h"

namespace fh::ui {

ImU32 colour_of(Colour c);

/// Draws `shape` filling `box` (window pixels, min the top left corner) in `colour`. An unknown shape is a
/// plain rectangle. `fill` is the share from the left a filled image shows, 1 for a whole one; a bar keeps
/// its round ends at any share.
void draw_shape(ImDrawList& list, std::string_view shape, const Box& box, Colour colour, float fill = 1.0f);

/// The corner radius of a rounded body of `size` window pixels.
float corner_radius(Vec2 size);

}  // namespace fh::ui
