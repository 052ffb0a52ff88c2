/*
 * Builds the names of numbered design events and passes event names to the analytics service. The
 * level and harvester functions share two private helpers, so each family keeps one format:
 * level_event(3, "Fill") gives "Level:3:Fill".
 */
#include "game/services/analytics_events.h"

#include "platform/analytics.h"
#include "platform/world.h"

namespace fh::game::events {
namespace {

std::string level_event(int levelNumber, std::string_view what) {
  return "Level:" + std::to_string(levelNumber) + ":" + std::string(what);
}

std::string harvester_event(int index, std::string_view what) {
  return "ShopMenu:Harvester " + std::to_string(index) + ":" + std::string(what);
}

}  // namespace

std::string LevelStarted(int levelNumber) {
  return level_event(levelNumber, "Started");
}
std::string LevelFill(int levelNumber) {
  return level_event(levelNumber, "Fill");
}
std::string LevelSell(int levelNumber) {
  return level_event(levelNumber, "Sell");
}
std::string LevelCompleted(int levelNumber) {
  return level_event(levelNumber, "Completed");
}
std::string HarvesterClick(int index) {
  return harvester_event(index, "Click");
}
std::string HarvesterClaimed(int index) {
  return harvester_event(index, "Claimed");
}

void Design(std::string_view name) {
  // The service is looked up on each call, so a current world must exist before an event is sent.
  World::current().service<GameAnalytics>().design_event(name);
}

}  // namespace fh::game::events
