#pragma once
// Binds the scene's buttons to the game operations their `action` names.

namespace fh {
class World;
}

namespace fh::app {

/// Sets `on_click` of every button in the scene from its `action`: "Type.Operation", or
/// "Type.Operation(n)" for an operation that takes a whole number (a card's index, say). An action the
/// game does not know, or one whose number is missing, malformed, out of range or not taken, is reported
/// with the button's name, and the button stays unbound.
void bind_controls(World& world);

}  // namespace fh::app
