#include "game/flow/game_data.h"

#include <string>

#include "game/flow/level.h"
#include "platform/template.h"

namespace fh::game {

thread_local Ref<GameData> GameData::data;

const Register<GameData> game_data_type("GameData", [](auto& f) {
  f.field("totalLevels", &GameData::totalLevels);
  f.check([](const GameData& data, Resources& resources) -> std::string {
    if (data.totalLevels < 1)
      return "totalLevels is " + std::to_string(data.totalLevels) +
             "; a game needs one level template at least";
    // Every level the game will play must be there now, not found missing when the player reaches it.
    for (int k = 0; k < data.totalLevels; ++k) {
      const std::string path = "Levels/" + std::to_string(k);
      if (!resources.exists(path))
        return "totalLevels is " + std::to_string(data.totalLevels) + ", but there is no level template " +
               path + " (the set holds " + std::to_string(k) + ")";
      // The level manager reads the level's references from the Level at the copy's root.
      if (const auto level = resources.load_template(path); !level || !level->root_holds<Level>())
        return path + " is no level template: its root object carries no Level";
    }
    return "";
  });
});

GameData* GameData::Data() {
  if (!data) data = World::current().resources().load<GameData>("ScriptableData/GameData");
  return data.get();
}

}  // namespace fh::game
