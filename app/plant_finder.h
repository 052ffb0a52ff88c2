#pragma once
// Where the autoplay bot finds the plant to drive to next. The plants of the field (its children's
// children with a crop's tag) are filed by square cells of the ground, and the search goes out from the
// harvester's cell ring by ring, no further than the best plant found so far could be beaten; a field of
// a hundred times the plants costs about what the shipped one does. The choice is the one a look at
// every plant in the field's order makes: the cheapest, ties going to the plant that comes first (child
// by child, then plant by plant), so the bot plays the same game whichever way it searches.

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace fh {
class Transform;
}  // namespace fh

namespace fh::app {

class PlantFinder {
 public:
  /// The standing plant of `field` cheapest to drive to from `from` facing `heading`, leaving out the
  /// ones in `skipped`; null when there is none. The cost is the distance over the ground, plus up to 8
  /// for a plant behind: turning round costs a loop.
  const Transform* nearest(Object& field, Vec3 from, Vec3 heading, const std::vector<Ref<Object>>& skipped);

 private:
  struct Plant {
    Ref<Object> object;
    std::uint32_t order;  // place in the field's order, for ties
  };
  /// Files the field's plants again when it is another field, or this one moved or gained or lost
  /// children; plants do not move within their field, and their tags come with the field's template.
  void refresh(Object& field);
  bool filed(Object& field) const;

  Ref<Object> field_;
  Vec3 field_position_{0.0f};
  Quat field_rotation_{kIdentity};
  Vec3 field_scale_{1.0f};
  std::vector<std::size_t> shape_;  // children of each of the field's children, as filed

  Vec2 origin_{0.0f};  // the low corner of cell (0, 0), on the ground's x and z
  float cell_ = 1.0f;
  int columns_ = 0, rows_ = 0;
  std::vector<std::uint32_t> starts_;  // the plants of cell c are plants_[starts_[c]] up to starts_[c + 1]
  std::vector<Plant> plants_;
};

}  // namespace fh::app
