#pragma once
// Where the shop zones, the harvester and the start-up reach the two shops.

#include "platform/scene.h"

namespace fh::game {

class HarvesterShop;
class UpgradeShop;

class ShopManager : public Behaviour {
 public:
  static ShopManager* Instance() { return instance.get(); }

  Ref<HarvesterShop> harvesterShop;
  Ref<UpgradeShop> upgradeShop;

 protected:
  void on_created() override;

 private:
  static thread_local Ref<ShopManager> instance;
};

}  // namespace fh::game
