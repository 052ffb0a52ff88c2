/*
 * Shows one message at a time by switching a content object on and off. Creation settles which
 * content and label to use, show fills them in and sets an end tick, and the frame hook compares
 * the clock with that tick and calls hide. Missing content or a missing label is logged at
 * creation, and the other methods then skip it.
 */
#include "platform/toast.h"

#include "platform/log.h"
#include "platform/world.h"

namespace fh {

Toast* Toast::instance() {
  World* world = World::current_or_null();
  return world ? world->find<Toast>() : nullptr;
}

void Toast::on_created() {
  Transform& self = transform();
  if (content && (&content->transform() == &self || !content->transform().is_child_of(self))) {
    // Hiding the toast's own object (or one outside it) would take its frame hook away with it.
    log::error("Toast on " + object().name() + ": its content " + content->name() +
               " is not below it; no content is shown");
    content = nullptr;
  } else if (!content) {
    Transform* picked = self.find("Panel");
    if (!picked && self.child_count() > 0) picked = &self.child(0);
    if (picked)
      content = &picked->object();
    else
      log::error("Toast on " + object().name() +
                 ": no content object (a child named Panel); nothing is shown");
  }
  if (!label) {
    // With content refused or not found, only the toast's own object is searched.
    label = content ? content->get_in_children<Label>(true) : nullptr;
    if (!label) label = object().get<Label>();
    if (!label) log::error("Toast on " + object().name() + ": no Label for the message");
  }
  // A message shown before this hook ran stays up.
  if (content && !showing_) content->set_active(false);
}

void Toast::show(std::string_view message, float hide_delay, bool animated) {
  const double now = world().clock().time();
  message_ = message;
  animated_ = animated;
  shown_at_ = now;
  // The comparison is false for NaN, so NaN becomes 0 just as negative delays do.
  hides_at_ = world().clock().after(hide_delay > 0.0f ? hide_delay : 0.0);
  showing_ = true;
  ++shows_;
  if (label) label->text = message_;
  if (content) content->set_active(true);
}

void Toast::hide() {
  showing_ = false;
  if (content) content->set_active(false);
}

void Toast::on_frame() {
  if (showing_ && world().clock().ticks() >= hides_at_) hide();
}

}  // namespace fh
