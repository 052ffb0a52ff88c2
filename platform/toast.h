#pragma once
// The toast: a short message popped over the game ("FULL") that hides itself after a while.

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace fh {

/// A component on a UI object. It shows by activating its content object and setting the content's label
/// text, and hides by deactivating the content. The content starts hidden. Hiding is checked in the frame
/// hook: a message shown for `hide_delay` seconds goes in the first frame whose game time has reached the
/// show time plus the delay, never in the frame it was shown in if that delay is above zero.
class Toast : public Behaviour {
 public:
  /// What is shown and hidden. When none is set, creation picks the child named "Panel", else the first
  /// child. It must be below the toast's own object.
  Ref<Object> content;
  /// Where the message goes. When none is set, creation picks the first Label on the content or below it
  /// (inactive ones too), else one on the toast's own object.
  Ref<Label> label;

  /// The first live one of the running world (on an active object), or null. A scan of the world's
  /// components.
  static Toast* instance();

  /// Shows `message` at once (replacing any shown message) and hides it `hide_delay` seconds of game time
  /// later; a delay of zero or less (or NaN) hides it in the next frame hook. The last show sets the hide
  /// time. `animated` asks for a pop-in; headless it is only kept (with the show time) for the drawing
  /// side to read.
  void show(std::string_view message, float hide_delay, bool animated);
  /// Hides the message now.
  void hide();

  bool showing() const { return showing_; }
  /// The last message shown (kept after it hides).
  const std::string& message() const { return message_; }
  /// Whether the last show asked for the pop-in.
  bool animated() const { return animated_; }
  /// Shows so far.
  int shows() const { return shows_; }
  /// Game time of the last show, and the time it hides at.
  double shown_at() const { return shown_at_; }
  double hides_at() const { return Clock::to_seconds(hides_at_); }

 protected:
  void on_created() override;
  void on_frame() override;

 private:
  std::string message_;
  double shown_at_ = 0.0;
  Clock::Ticks hides_at_ = 0;
  int shows_ = 0;
  bool showing_ = false;
  bool animated_ = false;
};

}  // namespace fh
