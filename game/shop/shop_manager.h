#pragma once
// Where the shop zones, the harvester and the start-up reach the two shops.

#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class HarvesterShop;
class UpgradeShop;

class ShopManager : public Behaviour, public SingleInstance<ShopManager> {
 public:
  Ref<HarvesterShop> harvesterShop;
  Ref<UpgradeShop> upgradeShop;

 protected:
  void on_created() override;
};

}  // namespace fh::game
