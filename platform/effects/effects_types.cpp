// How asset files name particle effects and their fields.

#include "platform/effects.h"
#include "platform/registry.h"

namespace fh {
namespace {

// Registered during static initialisation. The strings are the keys that asset files use, so
// changing one breaks existing assets.
const Register<ParticleEffect> particle_effect_type("ParticleEffect", [](auto& f) {
  f.field("colour", &ParticleEffect::colour);
  f.field("endColour", &ParticleEffect::end_colour);
  f.field("count", &ParticleEffect::count);
  f.field("lifetime", &ParticleEffect::lifetime);
  f.field("speed", &ParticleEffect::speed);
  f.field("size", &ParticleEffect::size);
  f.field("gravity", &ParticleEffect::gravity);
  f.field("shape", &ParticleEffect::shape);
  f.field("angle", &ParticleEffect::angle);
  f.field("playOnEnable", &ParticleEffect::play_on_enable);
});

}  // namespace

// A call to this empty function makes the linker keep this object file from a static library, and
// the registration with it.
void link_effects_types() {}

}  // namespace fh
