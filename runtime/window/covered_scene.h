#pragma once
// The scene under the ad screen: the ad covers it for seconds at a time, during which it mostly stands
// still, and a software rasteriser would shade the same picture every frame. A frame that would draw
// exactly what the kept picture shows (the same view, the same instances and batches, in the same part
// of the window) puts the kept copy back instead; any other frame is drawn, and kept when it is the same
// as the frame before it (while things move under the ad, copying each frame aside would only add to it).

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/render/draw_list.h"
#include "runtime/window/kept_picture.h"

namespace fh {

class CoveredScene {
 public:
  /// Whether the frame about to be drawn from these is the kept picture. If so the frame need draw
  /// nothing, put_back() being all it takes; if not, keep() is told once it is drawn.
  bool kept(const glm::mat4& view_projection, Vec3 eye, const render::DrawList& list, int x, int y, int width,
            int height);
  /// Copies the kept picture back where it was taken from.
  void put_back() const;
  /// The picture from what the last kept() was given has been drawn: it is copied aside when the frame
  /// before drew the same.
  void keep();
  /// Lets the kept picture go (nothing covers the scene any more).
  void drop();

 private:
  struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    glm::mat4 view_projection{0.0f};
    Vec3 eye{0.0f};
    std::array<std::vector<render::Instance>, render::kMeshKinds> instances;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> batches;  // each batch's id and revision
    bool operator==(const Frame& other) const;
  };

  KeptPicture picture_;
  Frame kept_;
  Frame last_;  // what the last frame drawn was drawn from
  Frame next_;
  bool still_ = false;  // next_ is last_
};

}  // namespace fh
