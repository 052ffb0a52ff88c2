#include "game/shop/harvester_shop.h"

#include <string>

#include "game/flow/level_manager.h"
#include "game/flow/references.h"
#include "game/flow/saturating.h"
#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/audio_player.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/gameplay_camera.h"
#include "game/presentation/hud.h"
#include "game/services/analytics_events.h"
#include "game/shop/shop_data.h"
#include "game/shop/shop_moves.h"
#include "game/shop/shop_toast.h"
#include "platform/template.h"

namespace fh::game {
namespace {

// The model on show stands where the shop's harvester parks on the first deck, turned to the camera;
// each deck advance moves it `increase` along x.
constexpr float kPreviewX = 18.12f;
constexpr float kPreviewY = 5.12f;
constexpr float kPreviewZ = -4.78f;
const Vec3 kPreviewEuler{0.0f, -110.0f, 0.0f};

// Children of a card.
constexpr std::size_t kBuyButton = 0, kOwnedMark = 1, kHighlight = 2;
// Child of the buy button holding its price.
constexpr std::size_t kPriceLabel = 1;

std::vector<HarvesterData>& Catalogue() {
  return ShopData::Data()->harvestersData;
}

// The camera looks at the new harvester but stays on the shop's view until the harvester drives out.
void AimCameraAtCurrent() {
  GameplayCamera& camera = *GameplayCamera::Instance();
  camera.targetHarvester = &HarvesterManager::Instance()->transform();
  camera.follow = false;
}

}  // namespace

const Register<HarvesterShop> harvester_shop_type("HarvesterShop", [](auto& f) {
  f.field("harvesterShopIn", &HarvesterShop::harvesterShopIn);
  f.field("harvesterShopOut", &HarvesterShop::harvesterShopOut);
  f.field("shopTrucks", &HarvesterShop::shopTrucks);
  f.field("shopColors", &HarvesterShop::shopColors);
  f.field("disabledBtn", &HarvesterShop::disabledBtn);
  f.field("enabledBtn", &HarvesterShop::enabledBtn);
});

void HarvesterShop::on_created() {
  // The shops take the registration whether or not one is registered already.
  take_instance();
}

void HarvesterShop::CheckBtnStates() {
  std::vector<HarvesterData>& catalogue = Catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    Transform& card = *shopTrucks[i];
    Object& buy = card.child(kBuyButton).object();
    if (catalogue[i].isPurchased()) {
      card.child(kOwnedMark).object().set_active(true);
      buy.get<Button>()->interactable = false;
    } else {
      buy.transform().child(kPriceLabel).object().get<Label>()->text =
          std::to_string(catalogue[i].requiredCoins);
      buy.get<Image>()->sprite = catalogue[i].CanBuy() ? enabledBtn : disabledBtn;
      buy.set_active(true);
    }
  }
}

void HarvesterShop::SetAsSelected(Ref<Transform> selectedChoice) {
  shopTrucks[static_cast<std::size_t>(selectedHarvester)]->child(kHighlight).object().set_active(false);
  selectedChoice->child(kHighlight).object().set_active(true);
}

void HarvesterShop::OnClickHarvesterSelect(int num) {
  CheckBtnStates();
  SetAsSelected(shopTrucks[static_cast<std::size_t>(num)]);
  selectedHarvester = num;
  DestroyPreviousMesh();
  HarvesterManager::Instance()->ActivateMesh(false);
  const auto model = Catalogue()[static_cast<std::size_t>(selectedHarvester)].LoadMesh();
  Spawn preview;
  preview.position =
      Vec3(static_cast<float>(LevelManager::Instance()->increase) + kPreviewX, kPreviewY, kPreviewZ);
  preview.rotation = euler(kPreviewEuler);
  harvesterMesh = &world().instantiate(*model, preview);
  EffectsManager::Instance()->PlaySpawnEffect();
}

void HarvesterShop::OnClickBuy(int num) {
  events::Design(events::HarvesterClick(num));
  selectedHarvesterToBuy = num;
  HarvesterData& entry = Catalogue()[static_cast<std::size_t>(num)];
  if (!entry.CanBuy()) {
    ShopToast("Get more Coins!");
    return;
  }
  // A purchase is a checkpoint: the ownership and the coins it cost reach the store together.
  UserPrefs::Instance().Checkpoint([this, num, &entry] {
    entry.PurchaseStatus = true;
    GetPreviousHarvesterData(collectedStuff, collectedBerries);
    BuyNewHarvester();
    SetNewHarvesterData();
    OnClickHarvesterSelect(selectedHarvesterToBuy);
    AudioPlayer::soundSFX(AudioPlayer::SFX::BUY_SOUND);
    events::Design(events::HarvesterClaimed(num));
  });
}

void HarvesterShop::GetPreviousHarvesterData(std::vector<Ref<Transform>>& stuff, int& berries) {
  HarvesterManager& current = *HarvesterManager::Instance();
  const std::vector<Transform*>& items = current.CollectedMaterialsParent->children();
  stuff.assign(items.begin(), items.end());
  berries = current.CollectionCenter->CurrentIndex();
  // Popping the old stack and pushing onto the copy leaves the old bottom item on top; the carried load
  // is sold in that order.
  std::stack<Ref<Object>> old = current.CollectionCenter->CollectedMaterials;
  previousStackCopy = {};
  while (!old.empty()) {
    previousStackCopy.push(old.top());
    old.pop();
  }
}

void HarvesterShop::PlaceHarvester(const Template& tpl) {
  const Transform& spot = *References::Instance()->shopHarvesterPosition;
  Spawn at;
  at.position = spot.position();
  at.rotation = spot.rotation();
  // Enabling it makes it the current harvester before this returns.
  newHarvester = &world().instantiate(tpl, at);
}

void HarvesterShop::BuyNewHarvester() {
  // Gone at the end of the frame: its load is moved off it before then.
  world().destroy(HarvesterManager::Instance()->object());
  UserPrefs& prefs = UserPrefs::Instance();
  HarvesterData& entry = Catalogue()[static_cast<std::size_t>(selectedHarvesterToBuy)];
  prefs.Coins() = SaturatingAdd(prefs.Coins(), -entry.requiredCoins);
  PlaceHarvester(*entry.BuyHarvester());
  LevelManager::Instance()->currentLevel->truck = newHarvester;
  AimCameraAtCurrent();
  HUD::Instance()->UpdateCurrency();
  prefs.HarvesterEquipped = selectedHarvesterToBuy;
  ShopToast("Harvester Bought!");
}

void HarvesterShop::SetNewHarvesterData() {
  HarvesterManager& current = *HarvesterManager::Instance();
  for (const Ref<Transform>& item : collectedStuff)
    if (item) item->set_parent(current.CollectedMaterialsParent.get(), true);
  current.ActivateMesh(false);
  current.CollectionCenter->CurrentIndex() = collectedBerries;
  current.CollectionCenter->CollectedMaterials = previousStackCopy;
  // The carried load, out of the new harvester's capacity: the label and the bar alike, as a cut shows it.
  if (HUD* hud = HUD::Instance()) {
    const int load = collectedBerries + 1;
    hud->IncreaseCollectionAmount(load);
    hud->IncreaseCollectionBar(static_cast<float>(load) /
                               static_cast<float>(current.CollectionCenter->Capacity()));
  }
}

void HarvesterShop::ExitHarvesterShop() {
  HarvesterData& selected = Catalogue()[static_cast<std::size_t>(selectedHarvester)];
  if (selected.isPurchased()) {
    GetPreviousHarvesterData(collectedStuff, collectedBerries);
    world().destroy(HarvesterManager::Instance()->object());
    PlaceHarvester(*selected.LoadHarvester());
    SetNewHarvesterData();
    AimCameraAtCurrent();
    UserPrefs::Instance().HarvesterEquipped = selectedHarvester;
    LevelManager::Instance()->currentLevel->truck = newHarvester;
  }
  // Off until the harvester is out of the zone, so its frame cannot open the shop again on the way.
  HarvesterManager::Instance()->ActivateColliders(false);
  DestroyPreviousMesh();
  ResetCamera(GameplayCamera::Instance()->ShopOutPosition, harvesterShopOut);
  UIManager::Instance()->ActivateHarvesterShopUi(false);
  HarvesterManager::Instance()->ActivateMesh(true);
  DisableSelections();
  HUD::Instance()->LevelUI(true);
}

void HarvesterShop::DestroyPreviousMesh() {
  if (!harvesterMesh) return;
  world().destroy(*harvesterMesh);
  harvesterMesh = nullptr;
}

void HarvesterShop::DisableSelections() {
  for (std::size_t i = 0; i < Catalogue().size(); ++i)
    shopTrucks[i]->child(kHighlight).object().set_active(false);
}

void HarvesterShop::ResetCamera(Ref<Transform> CamPos, Ref<Transform> HarvestPos) {
  LeaveShop(*this, CamPos, HarvestPos);
}

void HarvesterShop::MoveTruck(Ref<Transform> target, bool lockMovement) {
  MoveHarvester(*this, target, lockMovement);
}

}  // namespace fh::game
