#include "game/presentation/look_at.h"

namespace fh::game {

const Register<LookAt> look_at_type("LookAt", [](auto& f) {
  f.field("target", &LookAt::target);
  f.field("dir", &LookAt::dir);
  f.field("multiplier", &LookAt::multiplier);
});

void LookAt::on_frame() {
  if (!target) return;
  const Vec3 toward = target->position() - transform().position();
  // Standing on the target leaves no direction to face; keep the last one.
  if (dot(toward, toward) < 1e-12f) return;
  transform().set_rotation(look_rotation(toward, kWorldUp));
}

}  // namespace fh::game
