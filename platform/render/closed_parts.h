#pragma once
// Which triangles of a mesh belong to closed parts: pieces whose every edge is shared by exactly two of
// their triangles, running opposite ways, and whose faces turn outward. The inside of such a part can
// never be seen from outside it, so the renderer may leave its back faces out.

#include <glm/mat4x4.hpp>
#include <vector>

#include "platform/render.h"

namespace fh::render {

/// One flag per triangle of `triangles` (three corners each): true where it lies in a closed part wound
/// outward (counter-clockwise about its normal, as meshes.h winds them). Corners count as the same
/// point when their positions match to a ten-thousandth of the mesh's unit.
std::vector<bool> closed_triangles(const std::vector<MeshVertex>& triangles);

/// Whether `m` mirrors what it places, turning each triangle's winding inside out: a triangle placed
/// through it has two corners swapped, so that closed parts stay wound outward.
bool mirrors(const glm::mat4& m);

}  // namespace fh::render
