#pragma once
// Particle effects: bursts of coloured particles the windowed renderer draws; headless runs keep them as
// data. An effect plays for `lifetime` seconds of game time from its latest play().
//
//   {"type": "ParticleEffect", "fields": {"colour": [1, 0.2, 0.2, 1], "count": 24, "lifetime": 0.8,
//    "speed": 6, "shape": "Sphere", "playOnEnable": true}}

#include <string_view>

#include "platform/clock.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace fh {

/// Where particles start and which way they fly.
enum class ParticleShape {
  /// From the centre, every direction.
  Sphere,
  /// From the centre, the upper half (+y).
  Hemisphere,
  /// Along the local forward (+z), within `angle` degrees of it.
  Cone,
  /// From anywhere in a unit box scaled by the transform, upwards.
  Box,
};

template <>
struct EnumNames<ParticleShape> {
  static constexpr std::string_view names[] = {"Sphere", "Hemisphere", "Cone", "Box"};
};

class ParticleEffect : public Component {
 public:
  /// Colour at birth and at the end of a particle's life; the renderer blends between them.
  Colour colour{1.0f};
  Colour end_colour{1.0f, 1.0f, 1.0f, 0.0f};
  /// Particles per play, emitted at once.
  int count = 20;
  /// Seconds a particle lives, and so how long a play lasts.
  float lifetime = 1.0f;
  /// World units per second at birth.
  float speed = 5.0f;
  /// Particle size, world units.
  float size = 0.25f;
  /// Downward acceleration, world units per second squared.
  float gravity = 0.0f;
  ParticleShape shape = ParticleShape::Sphere;
  /// Half-angle of the cone, degrees.
  float angle = 25.0f;
  /// Plays each time the effect becomes enabled on an active object (a template's burst).
  bool play_on_enable = false;

  /// Starts a play now; a play still running starts over.
  void play();
  /// Ends the running play.
  void stop();
  /// A play started less than `lifetime` game seconds ago and not stopped.
  bool is_playing() const;
  /// Plays started so far.
  int plays() const { return plays_; }
  /// Game time of the latest play.
  double started() const { return Clock::to_seconds(started_); }

 protected:
  /// Refuses (with an error naming the object and field) and mends the values no renderer can draw.
  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;

 private:
  int plays_ = 0;
  bool running_ = false;
  Clock::Ticks started_ = 0;
};

}  // namespace fh
