/*
 * Loads the GameData asset on the first call to Data, keeps it in a per-thread reference and
 * returns that pointer afterwards.
 */
#include "game/flow/game_data.h"

#include <string>

namespace fh::game {

thread_local Ref<GameData> GameData::data;

const Register<GameData> game_data_type("GameData", [](auto& f) {
  f.field("totalLevels", &GameData::totalLevels);
  // An empty string accepts the asset; a totalLevels of 0 or less yields the message instead.
  f.check([](const GameData& data) -> std::string {
    return data.totalLevels >= 1 ? ""
                                 : "totalLevels is " + std::to_string(data.totalLevels) +
                                       "; a game needs one level template at least";
  });
});

GameData* GameData::Data() {
  if (!data) data = World::current().resources().load<GameData>("ScriptableData/GameData");
  return data.get();
}

}  // namespace fh::game
