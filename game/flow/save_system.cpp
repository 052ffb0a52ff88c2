/*
 * Creates or empties one fixed-name file in the current world's data folder, and registers the two
 * record types with their fields; a failure is only logged, so the caller gets no result to check.
 */
#include "game/flow/save_system.h"

#include <filesystem>
#include <fstream>
#include <string>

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
  // Opening for writing empties the file; it is closed again at once.
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  // A failed open does not throw by default; it leaves the stream in a failed state, which this
  // test reads.
  if (!file) log::error("level snapshot not saved: cannot create " + path.string());
}

}  // namespace fh::game
