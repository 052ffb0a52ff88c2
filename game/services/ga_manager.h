#pragma once
// Starts the game analytics service; one per scene, a second destroys itself.

#include "platform/scene.h"

namespace fh::game {

class GAManager : public Behaviour {
 public:
  static GAManager* Instance() { return instance.get(); }

 protected:
  void on_created() override;

 private:
  static thread_local Ref<GAManager> instance;
};

}  // namespace fh::game
