#pragma once
// A marker on the screen over a place in the world, pinned to the screen's edges when the place is off
// screen or behind, with its distance beside it.

#include "platform/scene.h"
#include "platform/ui.h"

namespace fh::game {

class MissionWaypoint : public Behaviour {
 public:
  /// The marker; its pivot is put on the target's screen point each frame, kept half its size from the
  /// screen's edges (so a marker's frame taller than what it shows keeps it clear of the HUD's top row).
  Ref<Image> img;
  Ref<Transform> target;
  /// "<whole metres>m" from this behaviour's object to the target.
  Ref<Label> meter;
  /// Added to the target's position before it is projected, in world units (to float above it).
  Vec3 offset{0.0f};

 protected:
  void on_frame() override;

 private:
  /// `py` moved along the edge, if need be, so that this marker clears those the waypoints before it
  /// under the same parent placed: two markers pinned to one edge, or aimed at nearly one spot, would
  /// otherwise print over each other, metres and all.
  float ClearOfEarlierMarkers(float px, float py, Vec2 screen) const;

  /// Where the marker's pivot was put last, in screen pixels.
  Vec2 placed{0.0f};
};

}  // namespace fh::game
