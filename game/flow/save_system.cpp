#include "game/flow/save_system.h"

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace fh::game {
namespace {

constexpr const char* kFileName = "CurrentLevelData";

}  // namespace

// deActivatedObjects is private and has no entry here.
const Register<SavedData> saved_data_record("SavedData", [](auto& f) {
  f.field("CollectedMaterialsCount", &SavedData::CollectedMaterialsCount);
  f.field("collectedMaterials", &SavedData::collectedMaterials);
});

const Register<FruitsData> fruits_data_record("FruitsData", [](auto& f) {
  f.field("transform", &FruitsData::transform);
  f.field("state", &FruitsData::state);
});

void SaveSystem::SaveGameStates(SavedData /*savedData*/) {
  const World* world = World::current_or_null();
  if (!world || world->data_dir().empty()) {
    log::warning(std::string("level snapshot not saved: this run has no data folder for ") + kFileName);
    return;
  }
  const std::filesystem::path path = world->data_dir() / kFileName;
  // An empty file put in place of the old one; a link or anything else at the path is left as it is.
  if (const std::string trouble = replace_file(path, ""); !trouble.empty())
    log::error("level snapshot not saved: " + trouble);
}

}  // namespace fh::game
