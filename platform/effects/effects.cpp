// Particle effects: a play lasts `lifetime` seconds of game time; the renderer draws what plays.

#include "platform/effects.h"

#include <cmath>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

// "Effects/Confetti": where an effect sits, for messages about it.
std::string path_of(const Object& object) {
  std::string path = object.name();
  for (const Transform* up = object.transform().parent(); up; up = up->parent())
    path = up->object().name() + "/" + path;
  return path;
}

// -1, 0.5, nan: as an author would write them.
std::string number(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

void ParticleEffect::on_created() {
  const std::string where = "ParticleEffect on '" + path_of(object()) + "': ";
  auto mend = [&](const char* field, float& value, float least) {
    if (std::isfinite(value) && value >= least) return;
    log::error(where + field + " " + number(value) + " must be a number of at least " + number(least) +
               "; using " + number(least));
    value = least;
  };
  mend("lifetime", lifetime, 0.0f);
  mend("speed", speed, 0.0f);
  mend("size", size, 0.0f);
  mend("angle", angle, 0.0f);
  if (!std::isfinite(gravity)) {
    log::error(where + "gravity must be a number; using 0");
    gravity = 0.0f;
  }
  if (count < 0) {
    log::error(where + "count " + std::to_string(count) + " must not be negative; using 0");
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
  started_ = world().clock().time();
}

void ParticleEffect::stop() {
  running_ = false;
}

bool ParticleEffect::is_playing() const {
  return running_ && world().clock().time() + Clock::kEpsilon < started_ + lifetime;
}

}  // namespace fh
