#include "game/flow/level_manager.h"

#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/references.h"
#include "game/flow/saturating.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_controller.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/analytics_events.h"
#include "game/shop/deck.h"
#include "game/shop/harvester_shop.h"
#include "game/shop/shop.h"
#include "game/shop/shop_data.h"
#include "game/shop/upgrade_shop.h"
#include "platform/analytics.h"
#include "platform/physics.h"

namespace fh::game {

const Register<LevelManager> level_manager_type("LevelManager", [](auto& f) {
  f.field("currentLevel", &LevelManager::currentLevel);
  f.field("farmCount", &LevelManager::farmCount);
  f.on_demand("farms", &LevelManager::farms);
  f.field("increase", &LevelManager::increase);
});

namespace {

// Every advance moves the deck area this far along the world's x axis.
constexpr Vec3 kAdvanceShift{100.0f, 0.0f, 0.0f};
constexpr float kDeckSeconds = 3.0f;
constexpr float kWaterSeconds = 2.5f;
// Where a field's origin sits in y and z, whatever the deck's own height and depth.
constexpr float kFieldHeight = -4.62384f;
constexpr float kFieldDepth = 67.12403f;
// How far along x from the deck the next field waits while the deck rides to it.
constexpr float kNextFieldBeside = 93.0f;

}  // namespace

// Level indices run on without end while the templates repeat: with 5 templates, index 7 gives 7 %
// 5 = 2. Needs totalLevels of at least 1 and a levelIndex that is not negative, since -1 % 5 is
// -1.
int TemplateIndex(int levelIndex, int totalLevels) {
  return levelIndex % totalLevels;
}

void LevelManager::on_created() {
  claim_instance();
}

void LevelManager::on_first_frame() {
  // A second manager (a template that holds a copy of the game's managers) would load a level of its
  // own, whose copy could hold another manager again, a game within a game every frame.
  if (!claim_instance()) {
    log::error("a second LevelManager, on " + object().path() + ", while the one on " +
               Instance()->object().path() + " runs the game: it loads no level");
    return;
  }
  startLevel();
}

// Both ways into a level call this. Were isLevelComplete left set, LevelCompleted would return
// early and the new level could not be completed.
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
  CountAttempt();

  const int i = prefs.LevelIndex();
  const int totalLevels = gameData()->totalLevels;
  if (totalLevels < 1) {
    log::error("ScriptableData/GameData names " + std::to_string(totalLevels) +
               " level templates; it needs one at least");
    levelTemplate = nullptr;
  } else if (farms.size() < static_cast<std::size_t>(totalLevels) ||
             farmCount.size() < static_cast<std::size_t>(totalLevels)) {
    // Every template index needs its field and its target, or an advance reads past the tables.
    log::error("ScriptableData/GameData names " + std::to_string(totalLevels) + " level templates, but " +
               object().path() + " has " + std::to_string(farms.size()) + " farms and " +
               std::to_string(farmCount.size()) + " farmCount entries: the level stays empty");
    levelTemplate = nullptr;
  } else {
    const std::string path = "Levels/" + std::to_string(TemplateIndex(i, totalLevels));
    levelTemplate = world().resources().load_template(path);
    if (!levelTemplate)
      log::error("no level template at the resource path " + path + ": the level stays empty");
  }

  if (currentLevel) DestroyPreviousLevel();
  SetLevelData();
  if (levelTemplate) ReadAheadField((TemplateIndex(i, totalLevels) + 1) % totalLevels);
}

// Reports the attempt now starting, then stores the number of the one after it. With nothing
// stored, the first start reports 1 and stores 2; a second start reports 2 and stores 3.
// AttemptNum mirrors the stored value, and LevelCompleted later subtracts 1 from it.
void LevelManager::CountAttempt() {
  UserPrefs& prefs = UserPrefs::Instance();
  const int n = LevelNumber(prefs.LevelIndex());
  const std::string attemptKey = AttemptKey(n);
  world().service<PublisherAnalytics>().level_started(n, prefs.GetValue(attemptKey, 1));
  prefs.AttemptNum() = SaturatingAdd(prefs.GetValue(attemptKey, 1), 1);
  prefs.SetValue(attemptKey, prefs.AttemptNum());
  events::Design(events::LevelStarted(n));
}

void LevelManager::SetLevelData() {
  if (HUD* hud = HUD::Instance()) start_routine(hud->IncreaseLevelProgress(-1));
  if (!levelTemplate) return;

  Object* built = nullptr;
  try {
    built = &world().instantiate(*levelTemplate);
  } catch (const AssetError& e) {
    // A file the level names is read when the level is first built, and refused then.
    log::error(std::string(e.what()) + ": the level stays empty");
    return;
  }
  Object& level = *built;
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

// Needs a currentLevel. SetLevelData creates the harvester without parenting it to the level,
// hence a destroy of its own.
void LevelManager::DestroyPreviousLevel() {
  world().destroy(currentLevel->object());
  if (HarvesterManager* harvester = HarvesterManager::Instance()) world().destroy(harvester->object());
}

void LevelManager::NextLevel() {
  ResetLevelProgress();
  CountAttempt();
  if (HUD* hud = HUD::Instance()) start_routine(hud->IncreaseLevelProgress(-1));

  Level& level = *currentLevel;
  Transform& deck = level.DECK->transform();
  const int k = TemplateIndex(UserPrefs::Instance().LevelIndex(), gameData()->totalLevels);
  // The next field waits beside the deck; it lines up once the deck has moved on by the advance shift.
  Spawn beside;
  beside.position = Vec3(deck.position().x + kNextFieldBeside, kFieldHeight, kFieldDepth);
  beside.rotation = kIdentity;
  try {
    level.newFarmField = &world().instantiate(*farms[static_cast<std::size_t>(k)], beside);
  } catch (const AssetError& e) {
    // A field's file is read when the field is first needed, and refused then: the deck rides on all
    // the same, to a level without a field.
    log::error(std::string(e.what()) + ": the next level has no field");
    level.newFarmField = nullptr;
  }
  ReadAheadField((k + 1) % gameData()->totalLevels);
  // The harvester rides along on the deck, and stays its child afterwards. It is carried, not driven:
  // a drive of its own would have the ride drag its body through the hedges it passes and take it off
  // its place beside the deck, to be left over the water.
  if (level.truck) {
    level.truck->transform().set_parent(&deck, true);
    if (auto* drive = level.truck->get<HarvesterController>()) drive->SetCarried(true);
  }
  // No shop can be entered while the deck rides.
  DECK& zones = *level.DECK->get<DECK>();
  zones.toggleColliders(false);
  if (auto* deckCollider = level.DECK->get<BoxCollider>()) deckCollider->set_enabled(true);
  zones.upgradeShop->get<Shop>()->CheckTutorial();
  start_routine(moveDeck());
  start_routine(moveWater());
  if (UIManager* ui = UIManager::Instance()) ui->ShowWinCanvas(false);
}

Routine LevelManager::moveDeck() {
  Transform& deck = currentLevel->DECK->transform();
  const Ref<Transform> moving(&deck);
  const Vec3 start = deck.position();
  const Vec3 target = start + kAdvanceShift;
  rideStart = start;
  for (Over over(world().clock(), kDeckSeconds); over.running();) {
    moving->set_position(lerp(start, target, over.share()));
    over.advance();
    co_await next_frame();
    if (!moving) {
      rideStart.reset();
      co_return;
    }
  }
  ShopOffsets();
  rideStart.reset();
  moving->set_position(target);
  if (auto* zones = moving->object().get<DECK>()) zones->toggleColliders(true);
  if (auto* deckCollider = moving->object().get<BoxCollider>()) deckCollider->set_enabled(false);
  Level& level = *currentLevel;
  if (level.truck)
    if (auto* drive = level.truck->get<HarvesterController>()) drive->SetCarried(false);
  if (level.farmField) world().destroy(*level.farmField);
  level.farmField = level.newFarmField;
  // A second later, when nothing else is going on: freeing a parsed field takes a while.
  invoke("LetGoOfOldFields", &LevelManager::LetGoOfOldFields, 1.0f);
}

void LevelManager::ReadAheadField(int k) {
  if (k < 0 || static_cast<std::size_t>(k) >= farms.size() || !farms[static_cast<std::size_t>(k)]) return;
  world().build_ahead(farms[static_cast<std::size_t>(k)]);
}

void LevelManager::LetGoOfOldFields() {
  const int total = gameData()->totalLevels;
  const int k = TemplateIndex(UserPrefs::Instance().LevelIndex(), total > 0 ? total : 1);
  if (total < 1 || k < 0 || farms.size() < static_cast<std::size_t>(total)) return;
  const std::string& placed = farms[static_cast<std::size_t>(k)]->path();
  const std::string& next = farms[static_cast<std::size_t>((k + 1) % total)]->path();
  for (const auto& farm : farms)
    if (farm && farm->path() != placed && farm->path() != next) world().resources().let_go(farm->path());
}

// Same pattern as moveDeck, over the same 100 units but in 2.5 seconds instead of 3, so the water
// settles first. The level must have its water set.
Routine LevelManager::moveWater() {
  const Ref<Transform> water = currentLevel->water;
  const Vec3 start = water->position();
  const Vec3 target = start + kAdvanceShift;
  for (Over over(world().clock(), kWaterSeconds); over.running();) {
    water->set_position(lerp(start, target, over.share()));
    over.advance();
    co_await next_frame();
    if (!water) co_return;
  }
  water->set_position(target);
}

void LevelManager::ShopOffsets() {
  const auto shift = [](const Ref<Transform>& anchor) {
    if (anchor) anchor->set_position(anchor->position() + kAdvanceShift);
  };
  if (GameplayCamera* camera = GameplayCamera::Instance()) {
    shift(camera->ShopOutPosition);
    shift(camera->ShopPosition);
    shift(camera->upgradeOutPosition);
    shift(camera->upgradeInPosition);
  }
  if (UpgradeShop* shop = UpgradeShop::Instance()) {
    shift(shop->upgradeShopIn);
    shift(shop->upgradeShopOut);
  }
  if (HarvesterShop* shop = HarvesterShop::Instance()) {
    shift(shop->harvesterShopOut);
    shift(shop->harvesterShopIn);
  }
  if (References* refs = References::Instance()) shift(refs->shopHarvesterPosition);
  if (EffectsManager* effects = EffectsManager::Instance()) {
    if (effects->speedUpgradeEffect) shift(&effects->speedUpgradeEffect->transform());
    if (effects->spikeUpgradeEffect) shift(&effects->spikeUpgradeEffect->transform());
    if (effects->confettiEffect) shift(&effects->confettiEffect->transform());
  }
  increase += 100;
}

Vec3 LevelManager::DeckRide() const {
  if (!rideStart || !currentLevel || !currentLevel->DECK) return Vec3(0.0f);
  return currentLevel->DECK->transform().position() - *rideStart;
}

// Moves the pool's direct children under the harvester's CollectedMaterialsParent. References, the
// harvester and both transforms must exist, as none is tested.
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
