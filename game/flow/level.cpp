/*
 * Registers Level's six references under the field names used to fill them; the type adds no logic
 * of its own.
 */
#include "game/flow/level.h"

namespace fh::game {

const Register<Level> level_type("Level", [](auto& f) {
  f.field("DECK", &Level::DECK);
  f.field("truck", &Level::truck);
  f.field("collectionPoint", &Level::collectionPoint);
  f.field("farmField", &Level::farmField);
  f.field("newFarmField", &Level::newFarmField);
  f.field("water", &Level::water);
});

}  // namespace fh::game
