/*
 * Registers the GUI with its world for as long as it lives, and stamps each requested label with
 * the depth current at that moment.
 */
#include "platform/gui.h"

#include "platform/world.h"

namespace fh {

Gui::Gui(World& world) : world_(world) {
  world_.add_system(*this, Slot::Gui);
}

Gui::~Gui() {
  world_.remove_system(*this);
}

void Gui::label(Vec2 position, Vec2 size, std::string_view text, float font_size, Colour colour) {
  Label line;
  line.position = position;
  line.size = size;
  line.text = text;
  line.font_size = font_size;
  line.colour = colour;
  line.depth = depth_;
  labels_.push_back(std::move(line));
}

}  // namespace fh
