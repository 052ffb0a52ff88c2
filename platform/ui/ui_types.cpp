// How asset files name the UI components and their fields.

#include "platform/registry.h"
#include "platform/ui.h"

namespace fh {

struct UiFields {
  static void image(Fields<Image>& f) {
    f.field("colour", &Image::colour);
    f.field("sprite", &Image::sprite);
    f.field("filled", &Image::filled);
    // Authored fills are written as they are; every later write is clamped by set_fill_amount.
    f.field("fillAmount", &Image::fill_amount_);
  }
};

namespace {

const Register<Canvas> canvas_type("Canvas", [](auto& f) {
  f.field("sortOrder", &Canvas::sort_order);
  f.field("referenceSize", &Canvas::reference_size);
});
const Register<Rect> rect_type("Rect", [](auto& f) {
  f.field("anchorMin", &Rect::anchor_min);
  f.field("anchorMax", &Rect::anchor_max);
  f.field("pivot", &Rect::pivot);
  f.field("offset", &Rect::offset);
  f.field("size", &Rect::size);
});
const Register<Sprite> sprite_type("Sprite", [](auto& f) {
  f.field("colour", &Sprite::colour);
  f.field("shape", &Sprite::shape);
});
const Register<Label> label_type("Label", [](auto& f) {
  f.field("text", &Label::text);
  f.field("colour", &Label::colour);
  f.field("fontSize", &Label::font_size);
  f.field("align", &Label::align);
});
const Register<Image> image_type("Image", UiFields::image);
const Register<Button> button_type("Button", [](auto& f) {
  f.field("interactable", &Button::interactable);
  f.field("action", &Button::action);
});
const Register<Animator> animator_type("Animator",
                                       [](auto& f) { f.field("initialState", &Animator::initial_state); });

}  // namespace

// Referenced from the resource loader, so every program that reads assets links these registrations in.
void link_ui_types() {}

}  // namespace fh
