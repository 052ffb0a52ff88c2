#pragma once
// Starts the social service, and stops game time while it covers the game.

#include "platform/scene.h"

namespace fh::game {

class FBManager : public Behaviour {
 public:
  void InitCallback();
  /// Game time runs only while the game is shown. Needs no manager: it may come after a scene reload.
  static void OnHideUnity(bool isGameShown);

 protected:
  void on_created() override;
};

}  // namespace fh::game
