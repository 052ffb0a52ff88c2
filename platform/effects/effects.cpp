// Particle effects: a play lasts `lifetime` seconds of game time; the renderer draws what plays.

#include "platform/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr float kTwoPi = 6.28318531f;

// A number in [0, 1) that is always the same for the same seed: particles fly the same way every frame.
float scatter(std::uint32_t seed) {
  seed ^= seed >> 16;
  seed *= 0x7feb352dU;
  seed ^= seed >> 15;
  seed *= 0x846ca68bU;
  seed ^= seed >> 16;
  return static_cast<float>(seed >> 8) / static_cast<float>(1U << 24);
}

// The way particle `i` flies, for the effect's shape (y up); u, v, w are its own three scatters.
Vec3 direction(const ParticleEffect& effect, float u, float v, float w) {
  const float around = u * kTwoPi;
  float up = 0.0f;
  switch (effect.shape) {
    case ParticleShape::Sphere:
      up = 2.0f * v - 1.0f;
      break;
    case ParticleShape::Hemisphere:
      up = v;
      break;
    case ParticleShape::Cone:
      up = std::cos(effect.angle * (kTwoPi / 360.0f) * v);
      break;
    case ParticleShape::Box:
      return Vec3(u - 0.5f, w, v - 0.5f);
  }
  const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
  return Vec3(side * std::cos(around), up, side * std::sin(around)) * (0.6f + 0.4f * w);
}

}  // namespace

void ParticleEffect::on_created() {
  // Made only for a message: a burst per cut crop passes through here.
  auto where = [this] { return "ParticleEffect on '" + object().path() + "': "; };
  auto mend = [&](const char* field, float& value, float least) {
    if (std::isfinite(value) && value >= least) return;
    log::error(where() + field + " " + log::number(value) + " must be a number of at least " +
               log::number(least) + "; using " + log::number(least));
    value = least;
  };
  mend("lifetime", lifetime, 0.0f);
  mend("speed", speed, 0.0f);
  mend("size", size, 0.0f);
  mend("angle", angle, 0.0f);
  mend("endSize", end_size, 0.0f);
  mend("spin", spin, 0.0f);
  const auto share = [&](const char* field, float& value) {
    if (std::isfinite(value) && value >= 0.0f && value <= 1.0f) return;
    log::error(where() + field + " " + log::number(value) + " must be a share from 0 to 1; using 0");
    value = 0.0f;
  };
  share("sizeJitter", size_jitter);
  share("colourJitter", colour_jitter);
  if (!std::isfinite(gravity)) {
    log::error(where() + "gravity must be a number; using 0");
    gravity = 0.0f;
  }
  if (count < 0) {
    log::error(where() + "count " + std::to_string(count) + " must not be negative; using 0");
    count = 0;
  }
}

void ParticleEffect::on_enabled() {
  if (play_on_enable) play();
}

void ParticleEffect::on_disabled() {
  stop();
}

void ParticleEffect::play() {
  ++plays_;
  running_ = true;
  started_ = world().clock().ticks();
}

void ParticleEffect::stop() {
  running_ = false;
}

bool ParticleEffect::is_playing() const {
  return running_ && world().clock().ticks() < started_ + Clock::to_ticks(lifetime);
}

void ParticleEffect::emit(Vec3 origin, double now, std::vector<Particle>& out) const {
  if (!is_playing()) return;
  const float age = std::max(0.0f, static_cast<float>(now - started()));
  const float t = lifetime > 0.0f ? std::clamp(age / lifetime, 0.0f, 1.0f) : 1.0f;
  // Shrinking fastest at the end reads as a fade on an opaque mesh.
  const float left = 1.0f - t * t;
  const float grown = end_size + (1.0f - end_size) * left;
  const Vec3 fall(0.0f, -0.5f * gravity * age * age, 0.0f);
  for (int i = 0; i < count; ++i) {
    const auto seed = static_cast<std::uint32_t>(i) * 7U;
    const float u = scatter(seed + 1U), v = scatter(seed + 2U), w = scatter(seed + 3U);
    const float own_size = scatter(seed + 4U), own_colour = scatter(seed + 5U);
    Particle p;
    p.position = origin + direction(*this, u, v, w) * speed * age + fall;
    const Vec3 axis = glm::normalize(Vec3(v - 0.5f, 0.5f, u - 0.5f));
    p.rotation = angle_axis(360.0f * w + spin * age * (0.5f + own_size), axis);
    p.scale = stretch * (size * (1.0f - size_jitter * own_size) * grown);
    const Colour born = glm::mix(colour, alt_colour, colour_jitter * own_colour);
    const Colour c = glm::mix(born, end_colour, t);
    p.colour = Colour(c.r, c.g, c.b, 1.0f);
    out.push_back(p);
  }
}

}  // namespace fh
