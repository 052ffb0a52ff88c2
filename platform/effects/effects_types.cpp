// How asset files name particle effects and their fields.

#include "platform/effects.h"
#include "platform/registry.h"

namespace fh {
namespace {

// Registers ParticleEffect under its asset name during static initialisation, tying each key to
// the member it stands for.
const Register<ParticleEffect> particle_effect_type("ParticleEffect", [](auto& f) {
  f.field("colour", &ParticleEffect::colour);
  f.field("endColour", &ParticleEffect::end_colour);
  f.field("count", &ParticleEffect::count);
  f.field("lifetime", &ParticleEffect::lifetime);
  f.field("speed", &ParticleEffect::speed);
  f.field("size", &ParticleEffect::size);
  f.field("gravity", &ParticleEffect::gravity);
  f.field("shape", &ParticleEffect::shape);
  // Degrees, read only for the Cone shape: 30 launches particles within 30 degrees of straight up.
  f.field("angle", &ParticleEffect::angle);
  f.field("playOnEnable", &ParticleEffect::play_on_enable);
  f.field("mesh", &ParticleEffect::mesh);
  f.field("stretch", &ParticleEffect::stretch);
  f.field("sizeJitter", &ParticleEffect::size_jitter);
  f.field("altColour", &ParticleEffect::alt_colour);
  f.field("colourJitter", &ParticleEffect::colour_jitter);
  // Multiplies the size by the end of the lifetime: 0 shrinks to nothing, 1 keeps it.
  f.field("endSize", &ParticleEffect::end_size);
  f.field("spin", &ParticleEffect::spin);
});

}  // namespace

// Calling this empty function makes the linker keep this object from a static library, and the
// registration with it.
void link_effects_types() {}

}  // namespace fh
