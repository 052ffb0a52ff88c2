// Particle effects: a play lasts `lifetime` seconds of game time; the renderer draws what plays.

#include "platform/effects.h"

#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {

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

}  // namespace fh
