#pragma once
// Binds the scene's buttons to the game operations their `action` names.

namespace fh {
class World;
}

namespace fh::app {

/// Sets `on_click` of every button in the scene from its `action`; an action the game does not know is
/// reported with the button's name, and the button stays unbound.
void bind_controls(World& world);

}  // namespace fh::app
