#pragma once
// The harvester's cutting volume: cuts the plants it touches onto the stack, fells trees, starts the sale
// at the collection point and puts the harvester back on the ground at height-reset zones.

#include <string>
#include <string_view>

#include "platform/physics.h"
#include "platform/scene.h"

namespace fh::game {

/// The collected item the object pool hands out for a plant tag, or empty when the tag is no plant.
std::string_view ItemTypeOf(std::string_view plantTag);

class HarvesterCollider : public Behaviour {
 public:
  /// A cut plant leans along the line from itself to this point.
  Ref<Transform> hitPoint;
  // The sway state belongs to the behaviour, not to one plant: every sway in progress shares it.
  float multiplier = 0.0f;
  float duration = 0.0f;
  float time = 0.0f;

  /// Whether the stack is full; the first time since the last sale also reports the filling.
  bool FULL();
  /// Counts `obj` onto the stack and updates the HUD.
  void PlantCollision(Object& obj);
  /// `itemType` and `plantName` are held across frames: they must outlive the routine (the names of the
  /// crop table do, being constants).
  Routine SwaySlowly(Ref<Object> other, std::string_view itemType, std::string_view plantName);
  Routine DisablePlant(Ref<Object> plant, std::string_view itemType, std::string_view plantName);

 protected:
  void on_trigger_enter(Collider& other) override;
};

}  // namespace fh::game
