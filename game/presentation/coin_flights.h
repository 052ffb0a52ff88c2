#pragma once
// Coins flying from a sale to the HUD's coin counter: each coin earned at the collection point rises from
// it on a short arc and lands on the counter's icon, which pulses as it lands. Presentation only: the
// balance and its label are the HUD's, set the moment the coin is earned.

#include <vector>

#include "platform/scene.h"
#include "platform/single_instance.h"
#include "platform/ui.h"

namespace fh::game {

class CoinFlights : public Behaviour, public SingleInstance<CoinFlights> {
 public:
  /// Where the coins land: the counter's icon, placed directly under its canvas.
  Ref<Rect> target;
  /// Played ("Coin") as each coin lands.
  Ref<Animator> pulse;
  /// The flying coin's picture.
  Ref<Sprite> coin;
  /// Seconds of game time a flight takes.
  float seconds = 0.6f;
  /// A flying coin's size, reference pixels.
  float size = 64.0f;
  /// Coins in the air at most; a coin earned while that many fly lands unseen.
  int most = 12;

  /// Sends a coin from the current level's collection point to the counter. This object's Rect must cover
  /// its canvas, as the coins are placed in its pixels.
  void Launch();
  /// Coins in the air now.
  int flying() const;

 protected:
  void on_created() override;
  /// A flight ends with its routine when this object goes: its coin goes with it.
  void on_disabled() override;

 private:
  Routine Fly(Ref<Object> flyer, Vec2 from, float bend);
  Object& Flyer();
  Vec2 TargetPixel(Vec2 screen) const;

  std::vector<Ref<Object>> flyers_;  // made on demand, active while in the air, reused once landed
  int launches_ = 0;
};

}  // namespace fh::game
