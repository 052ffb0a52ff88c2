#pragma once
// The shops' popups ("Insufficient Coins", "Harvester Bought!"): shown for 1.5 s, without the pop-in.

namespace fh::game {

void ShopToast(const char* message);

}  // namespace fh::game
