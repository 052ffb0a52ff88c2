#include "platform/ui.h"

#include <cmath>

#include "platform/world.h"

namespace fh {

void Image::set_fill_amount(float amount) {
  fill_amount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

bool Button::click() {
  if (!interactable || !active_and_enabled() || !on_click) return false;
  on_click();
  return true;
}

void Animator::play(std::string_view state) {
  state_ = state;
  ++plays_;
  started_at_ = world().clock().time();
}

void Animator::on_enabled() {
  if (!initial_state.empty()) play(initial_state);
}

}  // namespace fh
