#include "game/flow/game_data.h"

namespace fh::game {

thread_local Ref<GameData> GameData::data;

const Register<GameData> game_data_type("GameData",
                                        [](auto& f) { f.field("totalLevels", &GameData::totalLevels); });

GameData* GameData::Data() {
  if (!data) data = World::current().resources().load<GameData>("ScriptableData/GameData");
  return data.get();
}

}  // namespace fh::game
