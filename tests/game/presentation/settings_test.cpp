// The settings screen on the real game scene, pressed as a player presses it: the HUD's control opens
// it, each toggle flips its setting and its indicators (the indicator shown decides the way), the
// profile in memory changes and reaches the store when the game goes to the background, sound already
// playing goes on, and the rate and privacy controls hand their addresses to the platform and answer on
// the screen, with the address in the toast, whether or not anything could open it.

#include <gtest/gtest.h>

#include <string>

#include "game/flow/ui_manager.h"
#include "game/flow/user_prefs.h"
#include "game/presentation/audio_manager.h"
#include "game/presentation/audio_player.h"
#include "game/presentation/settings_manager.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/toast.h"
#include "tests/game/support/game_world.h"
#include "tests/game/support/shop_visit.h"

namespace fh::game {
namespace {

// The game with the settings screen opened from the HUD and its first frame behind it.
struct Settings {
  std::unique_ptr<World> world;
  SettingsManager* screen = nullptr;

  // A test that cares about stored settings passes a store here, because it has to be in place
  // before the game starts.
  explicit Settings(std::unique_ptr<PrefStore> prefs = nullptr)
      : world(test::started_game(std::move(prefs))) {
    // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(tap("UIManager.OpenSettings"));
    world->step(test::kFrame);
    // The world owns this component, so the pointer is good only as long as the fixture's world
    // lives.
    screen = UIManager::Instance()->settingsCanvas->get<SettingsManager>();
  }
  // False means either that no control carries the action or that the press did not go through.
  // Tests assert on it, so that a missing button is not mistaken for a toggle that did nothing.
  bool tap(const std::string& action) {
    Button* button = test::control(*world, action);
    return button && test::press(*world, *button);
  }
  // Reads the indicator's own flag, so hiding the canvas around it does not by itself change the
  // answer.
  bool shown(const Ref<Object>& indicator) { return indicator->active_self(); }
};

// One stored profile and the settings the screen must show for it.
struct Stored {
  const char* name;
  std::vector<std::pair<std::string, PrefStore::Value>> store;
  bool soundOn, vibrationOn;
};

TEST(Settings, TheIndicatorsShowTheProfileAsStored) {
  // A key that is absent counts as on for both settings. For sound, 2 is off just like 0, so a
  // test for nonzero would not do.
  const Stored cases[] = {
      {"first launch: both on", {}, true, true},
      {"vibration stored 0", {{"vibration", 0}}, true, false},
      {"vibration stored 1", {{"vibration", 1}}, true, true},
      {"sound stored 0", {{"SOUND", 0}}, false, true},
      {"sound stored 2 counts as off", {{"SOUND", 2}}, false, true},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s(test::store_with(c.store));
    ASSERT_TRUE(UIManager::Instance()->settingsCanvas->active_self());
    // Both indicators of each pair are checked, since exactly one of the two must be shown.
    EXPECT_EQ(s.shown(s.screen->soundOn), c.soundOn);
    EXPECT_EQ(s.shown(s.screen->soundOff), !c.soundOn);
    EXPECT_EQ(s.shown(s.screen->vibrationOn), c.vibrationOn);
    EXPECT_EQ(s.shown(s.screen->vibrationOff), !c.vibrationOn);
  }
}

TEST(Settings, VibrationSwitchedOnMakesTheNextCutPulse) {
  // Stored as off, so that a single press switches it on.
  Settings s(test::store_with({{"vibration", 0}}));
  ASSERT_TRUE(s.tap("SettingsManager.ToggleVibration"));
  EXPECT_TRUE(s.shown(s.screen->vibrationOn));
  EXPECT_FALSE(s.shown(s.screen->vibrationOff));
  EXPECT_TRUE(UserPrefs::Instance().vibration());
  ASSERT_TRUE(s.tap("SettingsManager.HideSettings"));
  EXPECT_FALSE(UIManager::Instance()->settingsCanvas->active_self());

  // The pulses pile up in the service, so only those added after this count belong to the harvest.
  const std::size_t before = s.world->service<Haptics>().pulses().size();
  ASSERT_TRUE(test::harvest(*s.world, 1));
  // Only growth is checked, so the test does not depend on how many pulses a cut gives.
  EXPECT_GT(s.world->service<Haptics>().pulses().size(), before);
}

TEST(Settings, VibrationSwitchedOffStopsThePulses) {
  Settings s(test::store_with({{"vibration", 1}}));
  ASSERT_TRUE(s.tap("SettingsManager.ToggleVibration"));
  EXPECT_FALSE(UserPrefs::Instance().vibration());
  ASSERT_TRUE(s.tap("SettingsManager.HideSettings"));
  const std::size_t before = s.world->service<Haptics>().pulses().size();
  ASSERT_TRUE(test::harvest(*s.world, 2));
  // Here the count must be exactly the same: with vibration off, no cut may add a pulse.
  EXPECT_EQ(s.world->service<Haptics>().pulses().size(), before);
}

// The second press has to find the "off" indicator that the first one left showing, or it would
// not lead back to on.
TEST(Settings, TwoSoundPressesLeaveSoundOn) {
  Settings s;
  ASSERT_TRUE(s.tap("SettingsManager.ToggleSound"));
  EXPECT_FALSE(UserPrefs::Instance().isSound);
  EXPECT_TRUE(s.shown(s.screen->soundOff));
  ASSERT_TRUE(s.tap("SettingsManager.ToggleSound"));
  EXPECT_TRUE(UserPrefs::Instance().isSound);
  EXPECT_TRUE(s.shown(s.screen->soundOn));
  EXPECT_FALSE(s.shown(s.screen->soundOff));
}

TEST(Settings, TheIndicatorNotTheProfileDecidesTheWay) {
  Settings s;
  // With "on" showing, the press means "switch off" and the profile stays false. A toggle that
  // flipped the profile's own value would make it true, which is what the checks below tell apart.
  UserPrefs::Instance().isSound = false;  // changed behind the screen's back: it still shows "on"
  ASSERT_TRUE(s.tap("SettingsManager.ToggleSound"));
  EXPECT_FALSE(UserPrefs::Instance().isSound);
  EXPECT_TRUE(s.shown(s.screen->soundOff));
}

TEST(Settings, SoundSwitchedOffLetsWhatPlaysGoOnAndSilencesWhatComesLater) {
  Settings s;
  // An effect is started while sound is still on, so that there is something playing to be left
  // alone.
  AudioPlayer::soundSFX(AudioPlayer::SFX::BUY_SOUND);
  s.world->step(test::kFrame);
  const AudioManager& audio = *AudioManager::Instance();
  // The sources belong to the audio manager's object, so these pointers hold while the world
  // lives. The same list is used again after the press, to compare like with like.
  std::vector<const AudioSource*> playing;
  for (const auto& c : audio.object().components())
    if (const auto* source = dynamic_cast<const AudioSource*>(c.get()); source && source->is_playing())
      playing.push_back(source);
  ASSERT_FALSE(playing.empty());
  // Plays are summed over the noted sources. The sum taken after the later effect can equal this
  // one only if none of them was given a new play.
  std::size_t plays = 0;
  for (const AudioSource* source : playing) plays += source->plays().size();

  ASSERT_TRUE(s.tap("SettingsManager.ToggleSound"));
  s.world->step(test::kFrame);
  for (const AudioSource* source : playing) EXPECT_TRUE(source->is_playing()) << "nothing is cut off";
  // Asked for after the switch, so it must add nothing to the plays counted above.
  AudioPlayer::soundSFX(AudioPlayer::SFX::COIN);
  std::size_t after = 0;
  for (const AudioSource* source : playing) after += source->plays().size();
  EXPECT_EQ(after, plays) << "a later effect is silenced";
}

TEST(Settings, TheTogglesReachTheStoreWhenTheGameGoesToTheBackground) {
  // Vibration starts off and sound, not being stored, starts on. The two presses therefore go
  // opposite ways, and the store must end with SOUND 0 and vibration 1.
  Settings s(test::store_with({{"vibration", 0}}));
  ASSERT_TRUE(s.tap("SettingsManager.ToggleSound"));
  ASSERT_TRUE(s.tap("SettingsManager.ToggleVibration"));
  // The fallback of -1 tells a key that was never written from a stored 0.
  EXPECT_EQ(s.world->prefs().get_int("SOUND", -1), -1) << "only the profile in memory changes at a press";
  // Going to the background is what writes the profile to the store; the presses before it do not.
  s.world->app_pause(true);
  EXPECT_EQ(s.world->prefs().get_int("SOUND", -1), 0);
  EXPECT_EQ(s.world->prefs().get_int("vibration", -1), 1);
}

TEST(Settings, RateAndPrivacyOpenTheirAddresses) {
  Settings s;
  Application& app = s.world->service<Application>();
  ASSERT_TRUE(s.tap("SettingsManager.OnClickRateUs"));
  // The id changes between two presses of the same control, which shows that the address is built
  // at each press and not kept from the start.
  ASSERT_TRUE(app.set_package_id("org.example.reaper"));
  ASSERT_TRUE(s.tap("SettingsManager.OnClickRateUs"));
  ASSERT_TRUE(s.tap("SettingsManager.OnClickPrivacyPolicy"));
  // The whole list is compared, so the order counts and each press must open exactly one address.
  const std::vector<std::string> expected = {"market://details?id=com.fieldhop.game",
                                             "market://details?id=org.example.reaper",
                                             std::string(Application::kDefaultPrivacyPolicy)};
  EXPECT_EQ(app.opened(), expected);
}

TEST(Settings, RateAndPrivacyAnswerWithTheAddressInTheToastWhenNothingCanOpenIt) {
  struct Case {
    const char* action;
    std::string address;
  };
  const Case cases[] = {
      {"SettingsManager.OnClickRateUs", "market://details?id=com.fieldhop.game"},
      {"SettingsManager.OnClickPrivacyPolicy", std::string(Application::kDefaultPrivacyPolicy)}};
  for (const Case& c : cases) {
    // A new game for each control, so a toast left by one case cannot pass for the answer to the
    // next.
    Settings s;
    // A desktop with nothing to open the address with.
    s.world->service<Application>().set_opener([](const std::string&) { return false; });
    // The capture has to exist before the press, because the log lines checked below are written
    // during it.
    log::Capture capture;
    ASSERT_TRUE(s.tap(c.action)) << c.action;
    Toast* toast = Toast::instance();
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->showing()) << c.action << " answered nothing on the screen";
    EXPECT_EQ(toast->message(), c.address);
    // Two lines are expected: the request to open the address, and then the platform's failure to
    // do so.
    EXPECT_TRUE(capture.contains("open address: " + c.address));
    EXPECT_TRUE(capture.contains("the platform could not open " + c.address));
    s.world->step(test::kFrame);
    EXPECT_TRUE(toast->showing()) << "gone before it could be read";
  }
}

}  // namespace
}  // namespace fh::game
