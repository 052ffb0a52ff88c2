#pragma once
// A rectangle that fills its parent, the way full-screen touch areas and backdrops are laid out.

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::test {

inline Rect& stretch(Object& object) {
  Rect& rect = object.add<Rect>();
  rect.anchor_min = Vec2(0.0f);
  rect.anchor_max = Vec2(1.0f);
  rect.size = Vec2(0.0f);
  return rect;
}

}  // namespace fh::test
