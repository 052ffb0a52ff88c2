#include "game/services/ga_manager.h"

#include "platform/analytics.h"

namespace fh::game {

thread_local Ref<GAManager> GAManager::instance;

const Register<GAManager> ga_manager_type("GAManager");

void GAManager::on_created() {
  if (!instance)
    instance = this;
  else
    world().destroy(object());
  world().service<GameAnalytics>().initialize();
}

}  // namespace fh::game
