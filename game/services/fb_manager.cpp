#include "game/services/fb_manager.h"

#include "platform/social.h"

namespace fh::game {

const Register<FBManager> fb_manager_type("FBManager");

void FBManager::on_created() {
  Social& social = world().service<Social>();
  if (social.is_initialized()) {
    social.activate_app();
    return;
  }
  // The service outlives this scene; its callbacks must not reach a manager that has gone with it.
  const Ref<FBManager> self(this);
  social.init(
      [self] {
        if (self) self->InitCallback();
      },
      &FBManager::OnHideUnity);
}

void FBManager::InitCallback() {
  Social& social = world().service<Social>();
  if (social.is_initialized()) {
    social.activate_app();
    log::info("social service initialised");
  } else {
    log::error("social service failed to initialise");
  }
}

void FBManager::OnHideUnity(bool isGameShown) {
  World::current().clock().set_time_scale(isGameShown ? 1.0f : 0.0f);
}

}  // namespace fh::game
