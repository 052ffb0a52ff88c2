#pragma once
// The harvester shop: for now the stand positions the harvester is carried into and out of; they travel
// with the deck from field to field.

#include "platform/scene.h"

namespace fh::game {

class HarvesterShop : public Behaviour {
 public:
  static HarvesterShop* Instance() { return instance.get(); }

  Ref<Transform> harvesterShopIn;
  Ref<Transform> harvesterShopOut;

 protected:
  void on_created() override;

 private:
  static thread_local Ref<HarvesterShop> instance;
};

}  // namespace fh::game
