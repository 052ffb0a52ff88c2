#include "game/flow/level_manager.h"

#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/references.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/analytics_events.h"
#include "game/shop/shop_data.h"
#include "platform/analytics.h"

namespace fh::game {

thread_local Ref<LevelManager> LevelManager::instance;

const Register<LevelManager> level_manager_type("LevelManager", [](auto& f) {
  f.field("currentLevel", &LevelManager::currentLevel);
  f.field("farmCount", &LevelManager::farmCount);
  f.field("farms", &LevelManager::farms);
  f.field("increase", &LevelManager::increase);
});

int TemplateIndex(int levelIndex, int totalLevels) {
  return levelIndex % totalLevels;
}

void LevelManager::on_created() {
  if (!instance) instance = this;
}

void LevelManager::on_first_frame() {
  startLevel();
}

void LevelManager::ResetLevelProgress() {
  collectionCount = 0;
  if (GameManager* game = GameManager::Instance()) game->isLevelComplete = false;
}

void LevelManager::startLevel() {
  UserPrefs& prefs = UserPrefs::Instance();
  auto& publisher = world().service<PublisherAnalytics>();
  publisher.game_started();
  ResetLevelProgress();

  if (prefs.LevelIndex() < 0) {
    // Only a damaged store can say this; play from the first level rather than index out of bounds.
    log::warning("the stored level index " + std::to_string(prefs.LevelIndex()) +
                 " is negative; starting at level 1");
    prefs.LevelIndex() = 0;
  }
  const int i = prefs.LevelIndex();
  const int n = i + 1;
  const std::string attemptKey = AttemptKey(n);
  publisher.level_started(n, prefs.GetValue(attemptKey, 1));
  prefs.AttemptNum() = prefs.GetValue(attemptKey, 1) + 1;
  prefs.SetValue(attemptKey, prefs.AttemptNum());
  events::Design(events::LevelStarted(n));

  const int totalLevels = gameData()->totalLevels;
  if (totalLevels < 1) {
    log::error("ScriptableData/GameData names " + std::to_string(totalLevels) +
               " level templates; it needs one at least");
    levelTemplate = nullptr;
  } else {
    const std::string path = "Levels/" + std::to_string(TemplateIndex(i, totalLevels));
    levelTemplate = world().resources().load_template(path);
    if (!levelTemplate)
      log::error("no level template at the resource path " + path + ": the level stays empty");
  }

  if (currentLevel) DestroyPreviousLevel();
  SetLevelData();
}

void LevelManager::SetLevelData() {
  if (HUD* hud = HUD::Instance()) start_routine(hud->IncreaseLevelProgress(-1));
  if (!levelTemplate) return;

  Object& level = world().instantiate(*levelTemplate);
  currentLevel = level.get<Level>();

  ShopData* shop = ShopData::Data();
  if (!shop || shop->harvestersData.empty()) {
    log::error("the harvester catalogue ScriptableData/ShopData is missing or empty: no harvester to play");
    level.set_active(true);
    return;
  }
  UserPrefs& prefs = UserPrefs::Instance();
  std::vector<HarvesterData>& catalogue = shop->harvestersData;
  if (prefs.HarvesterEquipped < 0 || static_cast<std::size_t>(prefs.HarvesterEquipped) >= catalogue.size()) {
    // A damaged store; the first harvester is owned from the start, so it is always a fair fallback.
    log::warning("the stored harvester " + std::to_string(prefs.HarvesterEquipped) +
                 " is not in the catalogue; equipping harvester 0");
    prefs.HarvesterEquipped = 0;
  }
  HarvesterData& entry = catalogue[static_cast<std::size_t>(prefs.HarvesterEquipped)];
  if (const auto harvesterTemplate = entry.LoadHarvester()) {
    Object& harvester = world().instantiate(*harvesterTemplate);
    if (currentLevel) currentLevel->truck = &harvester;
    HarvesterManager::Instance(harvester.get<HarvesterManager>());
    if (GameplayCamera* camera = GameplayCamera::Instance(); camera && HarvesterManager::Instance())
      camera->targetHarvester = &HarvesterManager::Instance()->transform();
  } else {
    log::error("no harvester template at the resource path " + entry.objectPath);
  }
  level.set_active(true);
}

void LevelManager::DestroyPreviousLevel() {
  world().destroy(currentLevel->object());
  if (HarvesterManager* harvester = HarvesterManager::Instance()) world().destroy(harvester->object());
}

void LevelManager::ChangeParent() {
  Transform& pool = *References::Instance()->poolingSystem;
  Transform& parent = *HarvesterManager::Instance()->CollectedMaterialsParent;
  // Re-parenting takes each child off the pool's list, so walk a copy of it.
  const std::vector<Transform*> children = pool.children();
  for (Transform* child : children) {
    log::error(child->object().name());
    child->set_parent(&parent, true);
  }
}

}  // namespace fh::game
