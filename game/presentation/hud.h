#pragma once
// The heads-up display: coin and gem balances, the collection bar with its "<amount>/<capacity>" label,
// and the level bar with three stars. It keeps no game state of its own.

#include <vector>

#include "platform/scene.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace fh::game {

class HUD : public Behaviour, public SingleInstance<HUD> {
 public:
  Ref<Label> coins;
  Ref<Label> gems;
  Ref<Image> levelProgress;
  Ref<Image> collectionProgress;
  std::vector<Ref<Object>> collectionStars;
  Ref<Object> levelUI;
  Ref<Animator> coin;
  Ref<Label> collectionAmount;

  /// Shows or hides the in-level widgets (the shops hide them).
  void LevelUI(bool state) { levelUI->set_active(state); }
  /// Plays the coin animation and shows the balances.
  void UpdateCurrency();
  void IncreaseCoins();
  void IncreaseGems();
  /// "<amount>/<capacity>" of the current harvester's stack.
  void IncreaseCollectionAmount(int amount);
  void IncreaseCollectionBar(float amount) { collectionProgress->set_fill_amount(amount); }
  /// Animates the level bar to `targetAmount` over a second, then lights the stars it has earned. Start
  /// it on the behaviour of the part that asks for it.
  Routine IncreaseLevelProgress(float targetAmount);
  /// Empties the collection bar over a second.
  Routine ResetCollectionProgress();
  /// Lights the stars for the level bar's fill.
  void StarsEnable();

 protected:
  void on_created() override;
  void on_first_frame() override;

 private:
  void ShowBalances();
};

}  // namespace fh::game
