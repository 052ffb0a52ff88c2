#pragma once
// The built-in models a template can name besides the primitives: crops, trees, the harvester's parts,
// the field's edges and the grounds. Each is unit sized about the origin like the primitives (fitting
// about -0.5..0.5 on each axis), low in triangles since fields hold hundreds, its body tinted by the renderer's
// colour and its details (seeds, leaves, hubs, glass) in their own colours.

#include <string_view>
#include <vector>

#include "platform/render.h"

namespace fh::render {

struct Model {
  std::string_view name;
  std::vector<MeshVertex> (*make)();
  /// A shadow: drawn after everything else, darkening what lies under it by its colour.
  bool shadow = false;
};

/// Every model, in the order their kinds follow the primitives.
const std::vector<Model>& models();

}  // namespace fh::render
