#pragma once
// The immediate-mode GUI: behaviours call these from their on_gui hook, every frame they want the thing
// shown; nothing is kept from one frame to the next. The windowed runtime draws what was asked for.

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/system.h"

namespace fh {

class World;

/// What the GUI pass asked for this frame. A World service; its render hook, which runs just before the
/// GUI pass, forgets the previous frame's requests.
class Gui : public System {
 public:
  struct Label {
    /// Pixels of the phone's screen (kPhoneWidth x kPhoneHeight), origin at the top left (the way
    /// immediate-mode GUIs measure); a window of another height draws them scaled with its height.
    Vec2 position;
    Vec2 size;
    std::string text;
    float font_size;
    Colour colour;
    /// The drawing depth when it was asked for: lower depths are drawn over higher ones.
    int depth = 0;
  };

  explicit Gui(World& world);
  ~Gui() override;

  /// A line of text in the box at `position` (top left) of `size`, for this frame only.
  void label(Vec2 position, Vec2 size, std::string_view text, float font_size = 24.0f,
             Colour colour = Colour(1.0f));
  const std::vector<Label>& labels() const { return labels_; }

  /// The depth given to the labels asked for from now on. It stays until it is set again, from one frame
  /// to the next. Labels of a lower depth are drawn over those of a higher one; equal depths in the order
  /// they were asked for, the later on top.
  void set_depth(int depth) { depth_ = depth; }
  int depth() const { return depth_; }

  void render() override { labels_.clear(); }

 private:
  World& world_;
  std::vector<Label> labels_;
  int depth_ = 0;
};

}  // namespace fh
