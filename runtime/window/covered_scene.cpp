/*
 * Decides whether a frame can reuse a stored picture by comparing everything it would be drawn
 * from with earlier records. kept() fills next_, and keep() then copies the drawn frame aside if
 * it repeats last_, so a scene at rest is drawn twice before the third frame is a copy.
 */
#include "runtime/window/covered_scene.h"

#include <cstring>

namespace fh {

bool CoveredScene::Frame::operator==(const Frame& other) const {
  // Bytes are compared, so 0.0 and -0.0 count as different, which costs only a redraw.
  const auto same_instances = [](const std::vector<render::Instance>& a,
                                 const std::vector<render::Instance>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
  };
  for (std::size_t kind = 0; kind < instances.size(); ++kind)
    if (!same_instances(instances[kind], other.instances[kind])) return false;
  return x == other.x && y == other.y && width == other.width && height == other.height &&
         view_projection == other.view_projection && eye == other.eye && batches == other.batches;
}

bool CoveredScene::kept(const glm::mat4& view_projection, Vec3 eye, const render::DrawList& list, int x,
                        int y, int width, int height) {
  next_.x = x;
  next_.y = y;
  next_.width = width;
  next_.height = height;
  next_.view_projection = view_projection;
  next_.eye = eye;
  next_.instances = list.instances;
  next_.batches.clear();
  // A batch's vertices never change; what of them is drawn changes with its revision.
  for (const StaticBatch* batch : list.batches) next_.batches.emplace_back(batch->id(), batch->revision());
  if (picture_.held() && next_ == kept_) return true;
  still_ = next_ == last_;
  return false;
}

void CoveredScene::put_back() const {
  picture_.put_back(kept_.x, kept_.y, kept_.width, kept_.height);
}

void CoveredScene::keep() {
  if (still_ && KeptPicture::possible()) {
    kept_ = next_;
    picture_.keep(kept_.x, kept_.y, kept_.width, kept_.height);
  }
  // Swapping leaves the older frame's vectors in next_, whose storage the next kept() refills.
  std::swap(last_, next_);
}

// With last_ cleared, two equal frames must be drawn again before one is kept.
void CoveredScene::drop() {
  picture_.drop();
  last_ = Frame{};
  still_ = false;
}

}  // namespace fh
