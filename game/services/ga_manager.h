#pragma once
// Starts the game analytics service; one per scene, a second destroys itself.

#include "platform/scene.h"
#include "platform/single_instance.h"

namespace fh::game {

class GAManager : public Behaviour, public SingleInstance<GAManager> {
 public:
 protected:
  void on_created() override;
};

}  // namespace fh::game
