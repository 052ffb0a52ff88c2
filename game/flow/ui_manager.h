/*
 * Passes on/off requests straight to four independent scene objects.
 */
#pragma once
// The four screens of the game scene, switched on and off.

#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class UIManager : public Behaviour, public SingleInstance<UIManager> {
 public:
  Ref<Object> harvesterShopUI;
  Ref<Object> upgradeShopUI;
  Ref<Object> winCanvas;
  Ref<Object> settingsCanvas;

  // Showing one screen does not hide the others, so a caller that changes screens makes both
  // calls. The references must be set before use, since none is checked.
  void ShowWinCanvas(bool state) { winCanvas->set_active(state); }
  void ActivateHarvesterShopUi(bool condition) { harvesterShopUI->set_active(condition); }
  void ActivateUpgradeShopUi(bool condition) { upgradeShopUI->set_active(condition); }
  void ActivateSettingsCanvas(bool state) { settingsCanvas->set_active(state); }

 protected:
  void on_created() override;
};

}  // namespace fh::game
