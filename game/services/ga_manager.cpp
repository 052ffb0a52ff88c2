/*
 * Registers the scene's analytics manager and starts the game analytics service when its object is
 * created.
 */
#include "game/services/ga_manager.h"

#include "platform/analytics.h"

namespace fh::game {

const Register<GAManager> ga_manager_type("GAManager");

void GAManager::on_created() {
  if (!claim_instance()) world().destroy(object());
  world().service<GameAnalytics>().initialize();
}

}  // namespace fh::game
