#include "runtime/input.h"

#include <algorithm>

#include "platform/ads.h"
#include "platform/world.h"
#include "runtime/ui_layout.h"

namespace fh {
namespace {

float stick_value(Sint16 value) {
  return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

Input::Input(World& world) : world_(world) {}

Input::~Input() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

Joystick* Input::joystick() const {
  return world_.find<Joystick>();
}

Vec2 Input::joystick_point(Vec2 point) const {
  Vec2 reference = kReferenceSize;
  if (const Joystick* stick = joystick())
    for (const Transform* t = &stick->object().transform(); t; t = t->parent())
      if (const Canvas* canvas = t->object().get<Canvas>()) {
        reference = canvas->reference_size;
        break;
      }
  return window_to_canvas(point, window_, ui_scale(window_, reference));
}

void Input::pointer_down(Vec2 point) {
  pressed_ = nullptr;
  Ads& ads = world_.service<Ads>();
  if (ads.showing()) {
    capture_ = Capture::Ad;
    const Vec2 at = window_to_canvas(point, window_, ui_scale(window_, kReferenceSize));
    if (ad_close_box(canvas_box(window_, kReferenceSize)).contains(at)) ads.close_shown_ad();
    return;
  }
  const std::vector<UiElement> elements = layout_ui(world_, window_);
  if (const UiElement* hit = hit_button(elements, point, window_)) {
    capture_ = Capture::Button;
    pressed_ = hit->object->get<Button>();
    return;
  }
  capture_ = Capture::Joystick;
  if (Joystick* stick = joystick()) stick->pointer_down(joystick_point(point));
}

void Input::pointer_move(Vec2 point) {
  if (capture_ != Capture::Joystick) return;
  if (Joystick* stick = joystick()) stick->pointer_move(joystick_point(point));
}

void Input::pointer_up(Vec2 point) {
  const Capture was = capture_;
  capture_ = Capture::None;
  by_finger_ = false;
  if (was == Capture::Joystick) {
    if (Joystick* stick = joystick()) stick->pointer_up();
  } else if (was == Capture::Button && pressed_) {
    // Lifted off the button: no press, as on a phone. The button may have moved or gone meanwhile.
    const std::vector<UiElement> elements = layout_ui(world_, window_);
    if (const UiElement* hit = hit_button(elements, point, window_);
        hit && hit->object->get<Button>() == pressed_.get())
      pressed_->click();
  }
  pressed_ = nullptr;
}

void Input::toggle_pause() {
  Clock& clock = world_.clock();
  if (!paused_) {
    resume_scale_ = clock.time_scale();
    clock.set_time_scale(0.0f);
  } else {
    clock.set_time_scale(resume_scale_);
  }
  paused_ = !paused_;
}

void Input::key(SDL_Keycode code, bool down) {
  switch (code) {
    case SDLK_LEFT:
    case SDLK_a:
      left_ = down;
      break;
    case SDLK_RIGHT:
    case SDLK_d:
      right_ = down;
      break;
    case SDLK_UP:
    case SDLK_w:
      up_ = down;
      break;
    case SDLK_DOWN:
    case SDLK_s:
      down_ = down;
      break;
    case SDLK_ESCAPE:
      if (down) toggle_pause();
      return;
    default:
      return;
  }
  update_keyboard_axis();
}

void Input::update_keyboard_axis() {
  const Vec2 axis(static_cast<float>(right_) - static_cast<float>(left_),
                  static_cast<float>(up_) - static_cast<float>(down_));
  if (Joystick* stick = joystick()) stick->set_axis_input(axis);
}

void Input::handle(const SDL_Event& event) {
  const bool ad_showing = static_cast<bool>(world_.service<Ads>().showing());
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || held()) return;
      pointer_down(Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || by_finger_) return;
      pointer_move(Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || by_finger_ ||
          !held())
        return;
      pointer_up(Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_FINGERDOWN:
      if (held()) return;
      pointer_down(Vec2(event.tfinger.x, event.tfinger.y) * window_);
      by_finger_ = true;
      finger_ = event.tfinger.fingerId;
      break;
    case SDL_FINGERMOTION:
      if (by_finger_ && event.tfinger.fingerId == finger_)
        pointer_move(Vec2(event.tfinger.x, event.tfinger.y) * window_);
      break;
    case SDL_FINGERUP:
      if (by_finger_ && event.tfinger.fingerId == finger_)
        pointer_up(Vec2(event.tfinger.x, event.tfinger.y) * window_);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (event.key.repeat) return;
      // Keys still let go during an ad, so none stays held; presses wait for it to close.
      if (ad_showing && event.type == SDL_KEYDOWN) return;
      key(event.key.keysym.sym, event.type == SDL_KEYDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (ad_showing) return;
      if (Joystick* stick = joystick()) {
        Vec2 axis = stick->axis_input();
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
          axis.x = stick_value(event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          axis.y = -stick_value(event.caxis.value);
        else
          return;
        stick->set_axis_input(axis);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) pads_.push_back(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(pads_, [&](SDL_GameController* pad) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != event.cdevice.which) return false;
        SDL_GameControllerClose(pad);
        return true;
      });
      break;
    default:
      break;
  }
}

}  // namespace fh
