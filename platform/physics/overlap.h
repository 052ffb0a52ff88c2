#pragma once
// Overlap tests for triggers: spheres and oriented boxes, as Bullet's near callback would find them.

#include "engine.h"

namespace fh::physics_detail {

/// True when the two shapes, posed at `ta` and `tb`, meet (touching counts).
bool overlap(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb);

}  // namespace fh::physics_detail
