/*
 * Turns SDL events into pointer presses, stick axes and pauses. before_frame drains the queue
 * through handle, which first checks for a press that ends a pause and then routes by event type.
 * Mouse and touch go to two Pointers, with by_finger_ and the finger ids deciding which contact
 * drives which. Keys become direction flags and pad events change one axis at a time; both end in
 * InputTap::set_axis, so the latest writer sets the stick.
 */
#include "runtime/input.h"

#include <algorithm>

#include "platform/ads.h"
#include "platform/world.h"

namespace fh {
namespace {

// Sint16 reaches one step further down than up: -32768 / 32767 is just below -1, so the clamp
// brings it back to -1.
float stick_value(Sint16 value) {
  return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// A press that ends the player's pause: the left button, a finger or any key going down.
bool resumes(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL also reports touches as mouse events; the finger event already counts, so the copy is
      // skipped.
      return event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT;
    case SDL_FINGERDOWN:
      return true;
    case SDL_KEYDOWN:
      return !event.key.repeat;
    default:
      return false;
  }
}

}  // namespace

// pointer_ is declared before second_, so it registers first and gets the lower number in the
// events a listener hears.
Input::Input(World& world) : world_(world), tap_(world.service<InputTap>()), pointer_(world), second_(world) {
  second_.set_takes_stick(false);
  world_.add_system(*this, Slot::Input);
}

Input::~Input() {
  world_.remove_system(*this);
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

// handle must not lead back to queue(): growing queued_ here would invalidate the loop's
// iterators.
void Input::before_frame() {
  for (const SDL_Event& event : queued_) handle(event);
  queued_.clear();
}

// Looked up on every use, so no pointer to a stick is kept between events; callers check for null.
Joystick* Input::joystick() const {
  return world_.find<Joystick>();
}

// Escape and unmapped keys return before the axis update, so they leave a pad's current axis
// alone.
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

// Opposite keys cancel: left and right together give 1 - 1 = 0. Up with right gives (1, 1), passed
// on without normalising.
void Input::update_keyboard_axis() {
  const Vec2 axis(static_cast<float>(right_) - static_cast<float>(left_),
                  static_cast<float>(up_) - static_cast<float>(down_));
  if (Joystick* stick = joystick()) tap_.set_axis(*stick, axis);
}

void Input::handle(const SDL_Event& event) {
  // The press that resumes is spent on resuming: it reaches neither a button nor the stick.
  if (tap_.paused() && resumes(event)) {
    tap_.toggle_pause();
    return;
  }
  // Only keys and pad axes check this; presses still go through, because Pointer::down handles the
  // ad's close control itself.
  const bool ad_showing = static_cast<bool>(world_.service<Ads>().showing());
  switch (event.type) {
    case SDL_WINDOWEVENT:
      // toggle_pause flips the state, so without the paused check losing focus during a pause
      // would resume the game.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pause_on_focus_loss_ && !tap_.paused())
        tap_.toggle_pause();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          pointer_.held())
        return;
      pointer_.down(Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || by_finger_) return;
      pointer_.move(Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || by_finger_ ||
          !pointer_.held())
        return;
      pointer_.up(Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      break;
    case SDL_FINGERDOWN:
      if (!pointer_.held()) {
        // SDL gives finger positions as fractions of the window: (0.5, 0.25) in a 400 by 800
        // window becomes (200, 200).
        pointer_.down(Vec2(event.tfinger.x, event.tfinger.y) * pointer_.window());
        by_finger_ = true;
        finger_ = event.tfinger.fingerId;
      } else if (by_finger_ && !second_.held()) {
        second_.down(Vec2(event.tfinger.x, event.tfinger.y) * second_.window());
        second_finger_ = event.tfinger.fingerId;
      }
      break;
    case SDL_FINGERMOTION:
      if (by_finger_ && event.tfinger.fingerId == finger_)
        pointer_.move(Vec2(event.tfinger.x, event.tfinger.y) * pointer_.window());
      else if (second_.held() && event.tfinger.fingerId == second_finger_)
        second_.move(Vec2(event.tfinger.x, event.tfinger.y) * second_.window());
      break;
    case SDL_FINGERUP:
      if (by_finger_ && event.tfinger.fingerId == finger_) {
        pointer_.up(Vec2(event.tfinger.x, event.tfinger.y) * pointer_.window());
        // A second finger still down keeps its own press in second_; the next finger to land takes
        // pointer_.
        by_finger_ = false;
      } else if (second_.held() && event.tfinger.fingerId == second_finger_) {
        second_.up(Vec2(event.tfinger.x, event.tfinger.y) * second_.window());
      }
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
        // An event carries one axis only, so the other keeps its present value.
        Vec2 axis = stick->axis_input();
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
          axis.x = stick_value(event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          axis.y = -stick_value(event.caxis.value);
        else
          return;
        tap_.set_axis(*stick, axis);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) pads_.push_back(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // On removal SDL's `which` is an instance id, while on arrival it is a device index, so the
      // pad is found by asking each open one for its id.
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
