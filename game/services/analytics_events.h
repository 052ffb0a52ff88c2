#pragma once
// Every analytics event the game sends, by name, and the calls that send them. Names are sent exactly as
// written here; a number in a name is the one-based level number or a harvester's catalogue index.

#include <string>
#include <string_view>

namespace fh::game::events {

// Design events of the ads flow.
inline constexpr std::string_view AdMobInit = "AdMob:Init";
inline constexpr std::string_view AdMobInitialized = "AdMob:Initialized";
inline constexpr std::string_view InterstitialRequest = "iAd:Request";
inline constexpr std::string_view InterstitialShow = "iAd:Show";
inline constexpr std::string_view InterstitialLoaded = "iAd:Loaded";
inline constexpr std::string_view InterstitialOpen = "iAd:Open";
inline constexpr std::string_view InterstitialFailed = "iAd:Failed";
inline constexpr std::string_view InterstitialDisplayed = "iAd:Displayed";
inline constexpr std::string_view InterstitialNoInventory = "iAd:NoInventory";
inline constexpr std::string_view RewardedRequest = "rAd:Request";
inline constexpr std::string_view RewardedShow = "rAd:Show";
inline constexpr std::string_view RewardedLoaded = "rAd:Loaded";
inline constexpr std::string_view RewardedOpen = "rAd:Open";
inline constexpr std::string_view RewardedFailed = "rAd:Failed";
inline constexpr std::string_view RewardedDisplayed = "rAd:Displayed";
inline constexpr std::string_view RewardedNoInventory = "rAd:NoInventory";

// Design events of the shops.
inline constexpr std::string_view ShopMenuEntered = "ShopMenu:Entered";
inline constexpr std::string_view UpgradeMenuEntered = "UpgradeMenu:Entered";
inline constexpr std::string_view SpeedUpgradeClick = "UpgradeMenu:SpeedUpgradeClick";
inline constexpr std::string_view SpeedUpgradeClaim = "UpgradeMenu:SpeedUpgradeClaim";
inline constexpr std::string_view SpikeUpgradeClick = "UpgradeMenu:SpikeUpgradeClick";
inline constexpr std::string_view SpikeUpgradeClaimed = "UpgradeMenu:SpikeUpgradeClaimed";

// Design events with a number in them.
std::string LevelStarted(int levelNumber);    // "Level:<n>:Started"
std::string LevelFill(int levelNumber);       // "Level:<n>:Fill"
std::string LevelSell(int levelNumber);       // "Level:<n>:Sell"
std::string LevelCompleted(int levelNumber);  // "Level:<n>:Completed"
std::string HarvesterClick(int index);        // "ShopMenu:Harvester <i>:Click"
std::string HarvesterClaimed(int index);      // "ShopMenu:Harvester <i>:Claimed"

/// Sends a design event to the game analytics service of the running world.
void Design(std::string_view name);

}  // namespace fh::game::events
