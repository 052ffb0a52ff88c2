#pragma once
// Particle effects: bursts of coloured particles the windowed renderer draws; headless runs keep them as
// data. An effect plays for `lifetime` seconds of game time from its latest play(). Where each particle is
// at a moment is worked out from the play's age alone (emit), so a burst costs nothing between frames.
//
//   {"type": "ParticleEffect", "fields": {"colour": [1, 0.2, 0.2, 1], "count": 24, "lifetime": 0.8,
//    "speed": 6, "shape": "Sphere", "playOnEnable": true}}

#include <string>
#include <string_view>
#include <vector>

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

/// One particle as drawn at a moment: a unit mesh placed, turned and scaled, in world units.
struct Particle {
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
  Vec3 scale{1.0f};
  Colour colour{1.0f};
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
  /// The built-in mesh each particle is drawn as ("box", "sphere", ...; see MeshRenderer).
  std::string mesh = "box";
  /// A particle's proportions, times `size`: a flat box is a leaf.
  Vec3 stretch{1.0f};
  /// Share of `size` by which particles come smaller, each its own (0 all alike, 1 down to nothing).
  float size_jitter = 0.0f;
  /// Each particle's birth colour lies between `colour` and this, its own share of the way up to
  /// `colour_jitter`.
  Colour alt_colour{1.0f};
  float colour_jitter = 0.0f;
  /// Share of its size a particle keeps at the end of its life; it shrinks smoothly towards it.
  float end_size = 0.5f;
  /// Degrees per second a particle tumbles about an axis of its own.
  float spin = 0.0f;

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
  /// Appends the particles of the running play as they are at game time `now`, flown out from `origin`
  /// (world units); nothing when it does not play. The same play and time give the same particles.
  void emit(Vec3 origin, double now, std::vector<Particle>& out) const;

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
