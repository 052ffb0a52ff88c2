#pragma once
// The harvester shop's screen: one card per catalogue harvester. Selecting a card shows that model in the
// shop; buying one replaces the harvester in play at once and equips it; leaving drives out a fresh copy
// of the selected harvester when it is owned. Every replacement carries the collected load over.

#include <stack>
#include <vector>

#include "platform/scene.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace fh::game {

class HarvesterShop : public Behaviour, public SingleInstance<HarvesterShop> {
 public:
  /// Where the harvester parks inside the shop, and where it drives to on leaving; both travel with the
  /// deck from field to field.
  Ref<Transform> harvesterShopIn;
  Ref<Transform> harvesterShopOut;
  /// The cards, in catalogue order. Child 0 of a card is its buy button (child 1 of the button holds the
  /// price label), child 1 the mark of an owned harvester, child 2 the selection highlight.
  std::vector<Ref<Transform>> shopTrucks;
  /// Declared for authors; nothing reads it.
  std::vector<Ref<Transform>> shopColors;
  /// The model on show, or none.
  Ref<Object> harvesterMesh;
  int selectedHarvester = 0;
  int selectedHarvesterToBuy = 0;
  // The carry-over, taken from the harvester being replaced.
  std::vector<Ref<Transform>> collectedStuff;
  int collectedBerries = 0;
  std::stack<Ref<Object>> previousStackCopy;
  /// The harvester the last replacement made.
  Ref<Object> newHarvester;
  /// Buy-button pictures for a harvester the player cannot and can afford.
  Ref<Sprite> disabledBtn;
  Ref<Sprite> enabledBtn;

  /// Refreshes every card: owned ones show their mark and a dead buy button, the others their price on
  /// a button that looks affordable or not (it can still be pressed).
  void CheckBtnStates();
  /// Moves the highlight from the card of `selectedHarvester` to `selectedChoice`.
  void SetAsSelected(Ref<Transform> selectedChoice);
  void OnClickHarvesterSelect(int num);
  void OnClickBuy(int num);
  void OnClickBackHarvesterShop() { ExitHarvesterShop(); }
  void ExitHarvesterShop();
  /// Takes the load off the current harvester into this shop's carry-over fields (the arguments are
  /// always those fields).
  void GetPreviousHarvesterData(std::vector<Ref<Transform>>& collectedStuff, int& collectedBerries);
  void BuyNewHarvester();
  /// Hands the carry-over to the current (new) harvester.
  void SetNewHarvesterData();
  void DestroyPreviousMesh();
  void DisableSelections();
  void ResetCamera(Ref<Transform> CamPos, Ref<Transform> HarvestPos);
  void MoveTruck(Ref<Transform> target, bool lockMovement);

 protected:
  void on_created() override;

 private:
  /// A new copy of `tpl` where the shop's harvester stands; it becomes `newHarvester` and the current one.
  void PlaceHarvester(const Template& tpl);
};

}  // namespace fh::game
