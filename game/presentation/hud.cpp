/*
 * Keeps the on-screen balances, collection count and progress bars in step with the profile and
 * harvester. A currency gain is stored in the profile first, and UpdateCurrency then rewrites both
 * labels from it. The two bar routines run one step a frame on the world's clock, and the level
 * one ends by lighting stars from the fill it has just written.
 */
#include "game/presentation/hud.h"

#include <string>

#include "game/flow/saturating.h"
#include "game/flow/user_prefs.h"
#include "game/harvester/harvester_manager.h"
#include "game/presentation/audio_player.h"
#include "game/presentation/coin_flights.h"

namespace fh::game {
namespace {

constexpr float kBarSeconds = 1.0f;

}  // namespace

const Register<HUD> hud_type("HUD", [](auto& f) {
  f.required("coins", &HUD::coins);
  f.required("gems", &HUD::gems);
  f.required("levelProgress", &HUD::levelProgress);
  f.required("collectionProgress", &HUD::collectionProgress);
  f.required("collectionStars", &HUD::collectionStars);
  f.required("levelUI", &HUD::levelUI);
  f.required("coin", &HUD::coin);
  f.required("collectionAmount", &HUD::collectionAmount);
});

void HUD::on_created() {
  claim_instance();
}

void HUD::on_first_frame() {
  ShowBalances();
}

void HUD::ShowBalances() {
  UserPrefs& prefs = UserPrefs::Instance();
  coins->text = "Coins: " + std::to_string(prefs.Coins());
  gems->text = "Gems: " + std::to_string(prefs.Gems());
}

void HUD::UpdateCurrency() {
  coin->play("Coin");
  ShowBalances();
}

void HUD::IncreaseCoins() {
  // A reference into the profile: the assignment changes the stored balance, so it has to come
  // before UpdateCurrency reads it back.
  int& balance = UserPrefs::Instance().Coins();
  balance = SaturatingAdd(balance, 1);
  UpdateCurrency();
  if (CoinFlights* flights = CoinFlights::Instance()) flights->Launch();
}

void HUD::IncreaseGems() {
  int& balance = UserPrefs::Instance().Gems();
  balance = SaturatingAdd(balance, 1);
  UpdateCurrency();
}

void HUD::IncreaseCollectionAmount(int amount) {
  const int capacity = HarvesterManager::Instance()->CollectionCenter->Capacity();
  collectionAmount->text = std::to_string(amount) + "/" + std::to_string(capacity);
}

Routine HUD::IncreaseLevelProgress(float targetAmount) {
  // The routine may run on another part's behaviour: stop quietly if this display goes first.
  const Ref<HUD> self(this);
  const float start = levelProgress->fill_amount();
  for (Over over(world().clock(), kBarSeconds); over.running();) {
    // From 0.2 to 0.8, a share of 0.5 gives 0.5.
    levelProgress->set_fill_amount(start + (targetAmount - start) * over.share());
    over.advance();
    co_await next_frame();
    // The handle lives in the routine's own frame, so it can be tested after the wait even when
    // the members can't be touched.
    if (!self) co_return;
  }
  // The exact target goes in before StarsEnable, which reads the fill back from the bar.
  levelProgress->set_fill_amount(targetAmount);
  StarsEnable();
  co_await next_frame();
}

Routine HUD::ResetCollectionProgress() {
  const Ref<HUD> self(this);
  IncreaseCollectionAmount(0);
  const float start = collectionProgress->fill_amount();
  for (Over over(world().clock(), kBarSeconds); over.running();) {
    collectionProgress->set_fill_amount(start * (1.0f - over.share()));
    over.advance();
    co_await next_frame();
    if (!self) co_return;
  }
  collectionProgress->set_fill_amount(0.0f);
  co_await next_frame();
}

void HUD::StarsEnable() {
  const float f = levelProgress->fill_amount();
  // Stars are only ever switched on here, except that a bar below the first band clears them all.
  int lit = 0;
  // A fill of 0.75 lights two stars; a later call at 0.5 leaves the second one lit.
  if (f >= 0.98f)
    lit = 3;
  else if (f >= 0.7f)
    lit = 2;
  else if (f >= 0.45f)
    lit = 1;
  if (lit == 0) {
    for (const Ref<Object>& star : collectionStars) star->set_active(false);
    return;
  }
  // Needs at least `lit` entries in the list, first star first.
  for (int i = 0; i < lit; ++i) collectionStars[static_cast<std::size_t>(i)]->set_active(true);
  AudioPlayer::soundSFX(AudioPlayer::SFX::BUY_SOUND);
}

}  // namespace fh::game
