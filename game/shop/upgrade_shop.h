#pragma once
// The upgrade shop: for now the stand positions the harvester is carried into and out of; they travel
// with the deck from field to field.

#include "platform/scene.h"

namespace fh::game {

class UpgradeShop : public Behaviour {
 public:
  static UpgradeShop* Instance() { return instance.get(); }

  Ref<Transform> upgradeShopIn;
  Ref<Transform> upgradeShopOut;

 protected:
  void on_created() override;

 private:
  static thread_local Ref<UpgradeShop> instance;
};

}  // namespace fh::game
