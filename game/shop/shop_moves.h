#pragma once
// What both shops do to carry the harvester into and out of their stands: the harvester glides to a
// stand pose while the camera flies to the shop's view, each in 0.6 s.

#include "platform/scene.h"

namespace fh::game {

/// Starts the current harvester's move to `target` as a routine owned by `shop`. With `lockMovement` the
/// player loses the stick (entering); without it the stick and the camera's following come back on
/// arrival (leaving).
void MoveHarvester(Behaviour& shop, Ref<Transform> target, bool lockMovement);

/// The way out of a shop: clears both "move running" flags so neither move is refused, flies the camera
/// to `camPos` and drives the harvester to `harvestPos`, handing control back when it arrives. While the
/// deck carries the harvester to the next field, both wait until it has arrived.
void LeaveShop(Behaviour& shop, Ref<Transform> camPos, Ref<Transform> harvestPos);

}  // namespace fh::game
