#include "runtime/ui_layout.h"

#include <algorithm>

#include "platform/joystick.h"
#include "platform/scratch.h"
#include "platform/world.h"

namespace fh {
namespace {

struct Walk {
  const Canvas* canvas;
  float scale;
  bool include_inactive;
  std::vector<UiElement>& out;
};

void walk(Object& object, const Box& parent, const Walk& w) {
  if (!w.include_inactive && !object.active_in_hierarchy()) return;
  Box box = parent;
  if (const Rect* rect = object.get<Rect>()) {
    box = layout(*rect, parent);
    UiElement element;
    element.object = &object;
    element.canvas = w.canvas;
    element.box = box;
    element.scale = w.scale;
    w.out.push_back(element);
  }
  for (Transform* child : object.transform().children()) walk(child->object(), box, w);
}

}  // namespace

bool Box::contains(Vec2 point) const {
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}

Box layout(const Rect& rect, const Box& parent) {
  const Vec2 parent_size = parent.size();
  Box box;
  for (int axis = 0; axis < 2; ++axis) {
    const float lo = rect.anchor_min[axis];
    const float hi = rect.anchor_max[axis];
    const float size = lo == hi ? rect.size[axis] : (hi - lo) * parent_size[axis] - rect.size[axis];
    const float anchored =
        parent.min[axis] + (lo + (hi - lo) * rect.pivot[axis]) * parent_size[axis] + rect.offset[axis];
    box.min[axis] = anchored - rect.pivot[axis] * size;
    box.max[axis] = box.min[axis] + size;
  }
  return box;
}

float ui_scale(Vec2 window, Vec2 reference) {
  return canvas_scale(window, reference);
}

Box canvas_box(Vec2 window, Vec2 reference) {
  Box box;
  box.max = window / ui_scale(window, reference);
  return box;
}

Vec2 window_to_canvas(Vec2 point, Vec2 window, float scale) {
  return Vec2(point.x, window.y - point.y) / scale;
}

Box canvas_to_window(const Box& box, Vec2 window, float scale) {
  Box out;
  out.min = Vec2(box.min.x * scale, window.y - box.max.y * scale);
  out.max = Vec2(box.max.x * scale, window.y - box.min.y * scale);
  return out;
}

std::vector<UiElement> layout_ui(const World& world, Vec2 window, bool include_inactive) {
  std::vector<UiElement> out;
  layout_ui(world, window, out, include_inactive);
  return out;
}

void layout_ui(const World& world, Vec2 window, std::vector<UiElement>& out, bool include_inactive) {
  // The walk's own lists keep their storage from one layout to the next (one world per thread).
  static thread_local std::vector<Canvas*> spare_canvases;
  static thread_local std::vector<const Transform*> spare_open;
  Scratch<Canvas*> canvas_list(spare_canvases);
  Scratch<const Transform*> open_list(spare_open);
  std::vector<Canvas*>& canvases = canvas_list.items;
  std::vector<const Transform*>& open = open_list.items;
  open.assign(world.roots().rbegin(), world.roots().rend());
  while (!open.empty()) {
    const Transform* t = open.back();
    open.pop_back();
    Object& object = t->object();
    if (!include_inactive && !object.active_in_hierarchy()) continue;
    if (Canvas* canvas = object.get<Canvas>()) {
      // A canvas below this one lays out as part of its tree, not as a screen of its own.
      canvases.push_back(canvas);
      continue;
    }
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) open.push_back(*it);
  }
  // By sort order, scene order among equals: an insertion sort, stable and with no buffer, for the
  // handful of canvases a scene has.
  for (std::size_t i = 1; i < canvases.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases[j - 1]->sort_order > canvases[j]->sort_order; --j)
      std::swap(canvases[j - 1], canvases[j]);

  out.clear();
  for (Canvas* canvas : canvases) {
    if (!include_inactive && !canvas->active_and_enabled()) continue;
    const float scale = ui_scale(window, canvas->reference_size);
    const Box screen = canvas_box(window, canvas->reference_size);
    // The canvas's own Rect, if it has one, is the whole screen.
    Object& root = canvas->object();
    const Walk w{canvas, scale, include_inactive, out};
    for (Transform* child : root.transform().children()) walk(child->object(), screen, w);
  }
}

Box ad_close_box(const Box& screen) {
  Box box;
  box.max = screen.max - Vec2(kAdCloseMargin);
  box.min = box.max - Vec2(kAdCloseSize);
  return box;
}

Hit hit_test(const std::vector<UiElement>& elements, Vec2 point, Vec2 window) {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    Object& object = *it->object;
    const Image* image = object.get<Image>();
    const bool target = (image && image->active_and_enabled()) || object.get<Button>();
    if (!target || !it->box.contains(window_to_canvas(point, window, it->scale))) continue;

    // The press is this element's now: it goes to the nearest button or stick at or above it on its canvas,
    // and stops here when there is none.
    const Object* root = it->canvas ? &it->canvas->object() : nullptr;
    for (Transform* t = &object.transform(); t && &t->object() != root; t = t->parent()) {
      if (Button* button = t->object().get<Button>()) {
        if (!button->interactable || !button->active_and_enabled()) return Hit{Hit::Kind::Swallowed};
        return Hit{Hit::Kind::Button, button};
      }
      if (Joystick* stick = t->object().get<Joystick>()) return Hit{Hit::Kind::Joystick, nullptr, stick};
    }
    return Hit{Hit::Kind::Swallowed};
  }
  return Hit{};
}

}  // namespace fh
