#include "game/flow/game_data.h"

#include <string>

namespace fh::game {

thread_local Ref<GameData> GameData::data;

const Register<GameData> game_data_type("GameData", [](auto& f) {
  f.field("totalLevels", &GameData::totalLevels);
  f.check([](const GameData& data, Resources& resources) -> std::string {
    if (data.totalLevels < 1)
      return "totalLevels is " + std::to_string(data.totalLevels) +
             "; a game needs one level template at least";
    // Every level the game will play must be there now, not found missing when the player reaches it.
    for (int k = 0; k < data.totalLevels; ++k)
      if (const std::string path = "Levels/" + std::to_string(k); !resources.exists(path))
        return "totalLevels is " + std::to_string(data.totalLevels) + ", but there is no level template " +
               path + " (the set holds " + std::to_string(k) + ")";
    return "";
  });
});

GameData* GameData::Data() {
  if (!data) data = World::current().resources().load<GameData>("ScriptableData/GameData");
  return data.get();
}

}  // namespace fh::game
