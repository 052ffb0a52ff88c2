// The audio manager and the AudioPlayer facade on the real engine with the null audio device: finding or
// spawning the manager, the sound setting, delayed coins, table lookups, music and the fade.

#include <gtest/gtest.h>

#include "game/flow/game_manager.h"
#include "game/flow/user_prefs.h"
#include "game/presentation/audio_manager.h"
#include "game/presentation/audio_player.h"
#include "tests/game/support/game_world.h"
#include "tests/json.h"

namespace fh::game {
namespace {

using SFX = AudioPlayer::SFX;
using MUSIC = AudioPlayer::MUSIC;
using BREAK = AudioPlayer::BREAK;

// The "Audio Manager" object as the game scene carries it.
constexpr const char* kAudioManager = R"({
  "name": "Audio Manager",
  "components": [{"type": "AudioManager", "fields": {
    "sfxClipsArray": [
      {"sound": "COIN", "audioClip": "Sounds/Coin"},
      {"sound": "STAR_FILL", "audioClip": "Sounds/StarFill"},
      {"sound": "BUY_SOUND", "audioClip": "Sounds/Buy"},
      {"sound": "UPGRADE_SOUND", "audioClip": "Sounds/Upgrade"}],
    "musicClipsArray": [{"sound": "GAMEPLAY", "audioClip": "Sounds/Gameplay"}],
    "breakClipsArray": [],
    "fadeDuration": 1}}]})";

/// The engine on the shipped assets, with the profile loaded (sound on) and a frame behind it.
std::unique_ptr<World> started() {
  auto world = std::make_unique<World>(WorldConfig::with_assets(FIELDHOP_ASSETS_DIR));
  // Called for its effect, not its result: it loads the profile and with it isSound, which decides
  // whether effects are heard.
  UserPrefs::Instance();
  world->step(test::kFrame);
  return world;
}

/// The scene's manager, built from kAudioManager with `fields` merged into its own.
AudioManager& scene_manager(World& world, const Json& fields = Json::object()) {
  Json tree = Json::parse(kAudioManager);
  // update replaces whole keys and does not join lists: passing sfxClipsArray drops the four
  // entries above and leaves just the ones given. Keys not passed, such as fadeDuration, keep
  // their values. The world owns the manager behind the returned reference.
  tree["components"][0]["fields"].update(fields);
  ParseContext ctx("Scenes/Game.json", world.resources(), true);
  Object& made = world.instantiate(*Template::parse("Scenes/Game", view(tree), ctx));
  return *made.get<AudioManager>();
}

AudioClip& clip(World& world, const char* path) {
  // Loading a path again gives the same clip object, which the tests rely on when they compare
  // addresses. The path must name a shipped sound, as the result is dereferenced unchecked.
  return *world.resources().load<AudioClip>(path);
}

/// musicSource1, musicSource2, sfxSource, sfxSourceLoop.
std::vector<AudioSource*> sources(const AudioManager& manager) {
  // Sources come out in the order the object lists its components, and tests pick them by index: 1
  // for music, 2 for effects, 3 for the pitched sound. If the manager made them in another order,
  // those indices would point at the wrong sources.
  std::vector<AudioSource*> out;
  for (const auto& c : manager.object().components())
    if (auto* source = dynamic_cast<AudioSource*>(c.get())) out.push_back(source);
  return out;
}
AudioSource& sfx(const AudioManager& manager) {
  return *sources(manager)[2];
}

TEST(AudioManager, InstanceFindsTheScenesManagerAndRegistersIt) {
  auto world = started();
  AudioManager& scene = scene_manager(*world);
  EXPECT_EQ(AudioManager::Instance(), &scene);
  // Added after Instance has registered the first manager, so this shows that a later one does not
  // take its place.
  Object& other = world->create("Later");
  other.add<AudioManager>();
  EXPECT_EQ(AudioManager::Instance(), &scene) << "the registered manager stays";
}

TEST(AudioManager, WithoutOneInstanceSpawnsAManagerWithEmptyTables) {
  auto world = started();
  AudioManager* spawned = AudioManager::Instance();
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->object().name(), "Spawned Audio Manager");
  EXPECT_EQ(sources(*spawned).size(), 4u);
  EXPECT_TRUE(spawned->sfxClipsArray.empty());
  EXPECT_EQ(AudioManager::Instance(), spawned);
  // With empty tables a lookup gives null, and the facade calls below must accept that and play
  // nothing.
  EXPECT_EQ(AudioPlayer::getSFX(SFX::COIN), nullptr);
  AudioPlayer::soundSFX(SFX::COIN);
  AudioPlayer::soundMusic(MUSIC::GAMEPLAY);
  for (const AudioSource* source : sources(*spawned)) EXPECT_TRUE(source->plays().empty());

  // The frame after destroy lets the removal go through. Instance must then notice that the
  // manager it kept is gone and spawn another, not hand back the old one.
  world->destroy(spawned->object());
  world->step(test::kFrame);
  AudioManager* again = AudioManager::Instance();
  ASSERT_NE(again, nullptr) << "a manager destroyed with its object no longer counts";
  EXPECT_EQ(again->object().name(), "Spawned Audio Manager");
}

TEST(AudioManager, ACreatedManagerIsNotRegisteredUntilInstanceFindsIt) {
  auto world = started();
  AudioManager& hidden = scene_manager(*world);
  // Had the manager registered itself on creation, Instance would return it here even though it is
  // inactive. The search passes over it, finds no other and spawns one.
  hidden.object().set_active(false);  // out of the search's reach
  AudioManager* found = AudioManager::Instance();
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, &hidden);
  EXPECT_EQ(found->object().name(), "Spawned Audio Manager");
}

TEST(AudioManager, WhileTheApplicationQuitsThereIsNoManagerAndTheFacadeIsSilent) {
  // Both starting states matter. With none registered, Instance must not pick up the scene's
  // manager or spawn one; with one registered, it must return null all the same and not the one it
  // keeps.
  for (bool registered_before : {false, true}) {
    SCOPED_TRACE(registered_before ? "a manager was registered" : "none yet");
    auto world = started();
    AudioManager& scene = scene_manager(*world);
    if (registered_before) {
      ASSERT_EQ(AudioManager::Instance(), &scene);
    }
    GameManager& game = world->create("Managers").add<GameManager>();
    game.applicationIsQuitting = true;
    // Counted after the Managers object is made, so a later difference means something was
    // spawned. The 20 frames, 0.33 s, also outlast the 0.15 s delay, so a delayed coin that had
    // been queued would show.
    const std::size_t objects = world->object_count();
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    EXPECT_EQ(AudioPlayer::getSFX(SFX::COIN), nullptr);
    AudioPlayer::soundSFX(SFX::COIN);
    AudioPlayer::soundDelaySFX(SFX::COIN);
    AudioPlayer::soundMusic(MUSIC::GAMEPLAY);
    AudioPlayer::soundGrab(BREAK{});
    test::step_frames(*world, 20);
    EXPECT_EQ(world->object_count(), objects) << "nothing is spawned";
    for (const AudioSource* source : sources(scene)) EXPECT_TRUE(source->plays().empty());
  }
}

TEST(AudioManager, MakesItsFourSourcesInOrderWithTheMusicOnesLooping) {
  auto world = started();
  const std::vector<AudioSource*> made = sources(scene_manager(*world));
  ASSERT_EQ(made.size(), 4u);
  // The two music sources loop and the two effect sources do not; the last, sfxSourceLoop, starts
  // with loop off in spite of its name.
  const bool loops[] = {true, true, false, false};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i]->loop, loops[i]);
    EXPECT_EQ(made[i]->volume, 1.0f);
    EXPECT_EQ(made[i]->pitch, 1.0f);
    EXPECT_FALSE(made[i]->clip);
  }
}

TEST(AudioPlayer, TheSoundSettingSilencesEffectsButNotMusic) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    auto world = started();
    AudioManager& manager = scene_manager(*world);
    // The scene's breakClipsArray is empty, so a grab entry is added by hand. Its sound is left at
    // the default, which matches the zero value BREAK{} that soundGrab asks for below.
    AudioManager::GrabSounds grab;
    grab.audioClip = clip(*world, "Sounds/Coin");
    manager.breakClipsArray.push_back(grab);
    UserPrefs::Instance().isSound = sound;

    AudioPlayer::soundDelaySFX(SFX::COIN);  // first: nothing plays yet, so it is not dropped
    AudioPlayer::soundSFX(SFX::BUY_SOUND);
    AudioPlayer::soundGrab(BREAK{});
    AudioPlayer::soundMusic(MUSIC::GAMEPLAY);
    test::step_frames(*world, 20);

    // The three are the delayed coin, the buy sound and the grab. Music runs on another source and
    // is expected whether sound is on or off.
    EXPECT_EQ(sfx(manager).plays().size(), sound ? 3u : 0u);
    const AudioSource& music = *sources(manager)[1];
    ASSERT_EQ(music.plays().size(), 1u);
    EXPECT_EQ(music.plays()[0].clip.get(), &clip(*world, "Sounds/Gameplay"));
    EXPECT_TRUE(music.plays()[0].loop);
    EXPECT_TRUE(music.is_playing());
  }
}

TEST(AudioPlayer, ADelayedSoundWhileAnEffectPlaysIsDroppedNotQueued) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  AudioPlayer::soundSFX(SFX::BUY_SOUND);
  AudioPlayer::soundDelaySFX(SFX::COIN);
  // Two seconds, far beyond the 0.15 s delay: a coin queued behind the buy sound would show up as
  // a second play.
  test::step_frames(*world, 120);
  ASSERT_EQ(sfx(manager).plays().size(), 1u);
  EXPECT_EQ(sfx(manager).plays()[0].clip.get(), &clip(*world, "Sounds/Buy"));
}

TEST(AudioPlayer, EveryDelayedSoundAskedForDuringAnotherOnesWaitPlays) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  const double start = world->clock().time();
  // The calls fall at 0, 0.05 and 0.10 s, before the first coin sounds at 0.15 s, so none is
  // dropped for an effect already playing. The plays are then due at 0.15, 0.20 and 0.25 s:
  // waiting sounds neither cancel nor replace one another.
  for (int i = 0; i < 3; ++i) {
    AudioPlayer::soundDelaySFX(SFX::COIN);
    test::step_frames(*world, 3);
  }
  test::step_frames(*world, 20);
  const std::vector<AudioPlay>& plays = sfx(manager).plays();
  ASSERT_EQ(plays.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(plays[i].time - start, 0.15 + i * 0.05, 1e-6) << "each 0.15 s after its own call";
    EXPECT_TRUE(plays[i].one_shot);
  }
}

TEST(AudioPlayer, ADelayedCoinPlaysAtHalfVolumeUntilTheNextEffectRestoresIt) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  AudioSource& source = sfx(manager);
  AudioPlayer::soundDelaySFX(SFX::COIN);
  // Eight frames are 0.133 s, still short of the delay; the ninth reaches 0.15 s.
  test::step_frames(*world, 8);
  EXPECT_TRUE(source.plays().empty()) << "not before 0.15 s";
  world->step(test::kFrame);
  ASSERT_EQ(source.plays().size(), 1u);
  EXPECT_EQ(source.plays()[0].clip.get(), &clip(*world, "Sounds/Coin"));
  EXPECT_EQ(source.plays()[0].volume, 0.5f);
  EXPECT_EQ(source.plays()[0].scale, 0.5f);
  EXPECT_EQ(source.volume, 0.5f);
  test::step_frames(*world, 60);
  EXPECT_EQ(source.volume, 0.5f) << "the source keeps the delayed volume";

  // The delayed play left the source itself at 0.5, so a direct effect has to set the volume back
  // to 1 before it plays, or it would come out too quiet.
  AudioPlayer::soundSFX(SFX::UPGRADE_SOUND);
  ASSERT_EQ(source.plays().size(), 2u);
  EXPECT_EQ(source.plays()[1].volume, 1.0f);
  EXPECT_EQ(source.plays()[1].scale, 1.0f);
  EXPECT_EQ(source.volume, 1.0f);
}

TEST(AudioManager, PlaySFXPlaysAtOnceWhateverTheDelay) {
  // The delay argument has no bearing on the timing: 0.15, 5 and even -1 each give one play
  // stamped with the current time, with no frame run in between. Waiting is what soundDelaySFX
  // adds.
  for (float delay : {0.0f, 0.15f, 5.0f, -1.0f}) {
    SCOPED_TRACE(delay);
    auto world = started();
    AudioManager& manager = scene_manager(*world);
    manager.PlaySFX(&clip(*world, "Sounds/StarFill"), 0.8f, delay);
    ASSERT_EQ(sfx(manager).plays().size(), 1u);
    EXPECT_EQ(sfx(manager).plays()[0].scale, 0.8f);
    EXPECT_EQ(sfx(manager).plays()[0].time, world->clock().time());
  }
}

TEST(AudioPlayer, TheFirstTableEntryForASoundWinsAndAMissingOneIsNoClip) {
  auto world = started();
  AudioManager& manager = scene_manager(
      *world, {{"sfxClipsArray", Json::parse(R"([{"sound": "COIN", "audioClip": "Sounds/Buy"},
                                                  {"sound": "COIN", "audioClip": "Sounds/Coin"}])")},
               {"musicClipsArray", Json::parse(R"([{"sound": "GAMEPLAY", "audioClip": "Sounds/Upgrade"},
                                                    {"sound": "GAMEPLAY", "audioClip": "Sounds/Gameplay"}])")}});
  // Each table holds two entries for one sound with different clips, so the address returned tells
  // which entry was used.
  EXPECT_EQ(AudioPlayer::getSFX(SFX::COIN), &clip(*world, "Sounds/Buy"));
  EXPECT_EQ(AudioPlayer::getMusic(MUSIC::GAMEPLAY), &clip(*world, "Sounds/Upgrade"));
  EXPECT_EQ(AudioPlayer::getSFX(SFX::STAR_FILL), nullptr);
  EXPECT_EQ(AudioPlayer::getGrabSound(BREAK{}), nullptr);

  AudioPlayer::soundSFX(SFX::STAR_FILL);
  // BUY_SOUND is missing here too: the clip Sounds/Buy is in the table, but under COIN, and the
  // lookup goes by the sound. The 20 frames give the delayed call time to play if it were going
  // to.
  AudioPlayer::soundDelaySFX(SFX::BUY_SOUND);
  test::step_frames(*world, 20);
  EXPECT_TRUE(sfx(manager).plays().empty()) << "no clip, nothing played";
  EXPECT_FALSE(sfx(manager).clip);
}

TEST(AudioManager, MusicAlwaysPlaysOnTheSecondSourceReplacingWhatPlayedThere) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  const std::vector<AudioSource*> made = sources(manager);
  // Turned down beforehand so that the check for 1 further on proves PlayMusic resets the volume.
  // Music started after a fade depends on this, since a fade leaves the source at 0.
  made[1]->volume = 0.2f;
  manager.PlayMusic(&clip(*world, "Sounds/Upgrade"));
  manager.PlayMusic(&clip(*world, "Sounds/Gameplay"));
  EXPECT_TRUE(made[0]->plays().empty());
  ASSERT_EQ(made[1]->plays().size(), 2u);
  EXPECT_EQ(made[1]->plays()[1].clip.get(), &clip(*world, "Sounds/Gameplay"));
  EXPECT_EQ(made[1]->volume, 1.0f);
  EXPECT_EQ(manager.activeSource.get(), made[1]);
  test::step_frames(*world, 600);
  EXPECT_TRUE(made[1]->is_playing()) << "music loops";

  manager.PlayMusic(nullptr);
  EXPECT_FALSE(made[1]->is_playing()) << "each play replaces the one before, even with no clip";
}

TEST(AudioManager, FadeSoundFadesTheActiveMusicOutOverFadeDurationThenStopsIt) {
  struct Case {
    float duration;
    float after_call, after_half;  // volumes
    int frames_to_stop;
  };
  // A fade of 1 s takes 60 frames and one more to stop, hence 61; 0.5 s gives 30 + 1 = 31. A zero
  // or negative duration leaves nothing to step through, so the call itself sets the volume to 0
  // and stops the music.
  const Case cases[] = {
      {1.0f, 1.0f, 0.5f, 61}, {0.5f, 1.0f, 0.5f, 31}, {0.0f, 0.0f, 0.0f, 0}, {-1.0f, 0.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("fadeDuration " + std::to_string(c.duration));
    auto world = started();
    AudioManager& manager = scene_manager(*world, {{"fadeDuration", c.duration}});
    manager.PlayMusic(&clip(*world, "Sounds/Gameplay"));
    // PlayMusic has to come first: it sets activeSource, which is dereferenced here and is the
    // source FadeSound works on.
    AudioSource& music = *manager.activeSource;
    manager.FadeSound();
    EXPECT_EQ(music.volume, c.after_call);
    EXPECT_EQ(music.is_playing(), c.frames_to_stop > 0);
    if (c.frames_to_stop == 0) continue;
    // At 60 frames a second, half the duration is duration * 30 frames: 30 for 1 s and 15 for 0.5
    // s. The volume should be near 0.5 there, as the fade falls evenly from 1 to 0.
    const int half = static_cast<int>(c.duration * 30.0f);
    test::step_frames(*world, half);
    EXPECT_NEAR(music.volume, c.after_half, 0.02f);
    EXPECT_TRUE(music.is_playing());
    test::step_frames(*world, c.frames_to_stop - half);
    EXPECT_EQ(music.volume, 0.0f);
    EXPECT_FALSE(music.is_playing());
  }
}

TEST(AudioManager, FadeSoundBeforeAnyMusicDoesNothing) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  // No PlayMusic has set an active source yet. The 90 frames, 1.5 s, outlast the scene's
  // fadeDuration of 1 s, so a fade on the wrong source would show in its volume.
  manager.FadeSound();
  test::step_frames(*world, 90);
  for (const AudioSource* source : sources(manager)) {
    EXPECT_EQ(source->volume, 1.0f);
    EXPECT_TRUE(source->plays().empty());
  }
}

TEST(AudioManager, ThePitchedSourceStartsOnlyWhenIdleAndStopsOnRequest) {
  auto world = started();
  AudioManager& manager = scene_manager(*world);
  AudioSource& pitched = *sources(manager)[3];
  AudioClip& coin = clip(*world, "Sounds/Coin");
  AudioClip& buy = clip(*world, "Sounds/Buy");

  // The arguments are clip, pitch and volume scale. No frame runs before the second call, so the
  // first sound is still playing when it arrives: no play is added, yet the source takes on the
  // new clip and pitch.
  manager.PlaySFXPITCH(&coin, 2.0f, 0.7f);
  manager.PlaySFXPITCH(&buy, 0.5f, 1.0f);  // playing: only the clip and pitch change
  ASSERT_EQ(pitched.plays().size(), 1u);
  EXPECT_EQ(pitched.plays()[0].clip.get(), &coin);
  EXPECT_EQ(pitched.plays()[0].pitch, 2.0f);
  EXPECT_EQ(pitched.plays()[0].scale, 0.7f);
  EXPECT_EQ(pitched.clip.get(), &buy);
  EXPECT_EQ(pitched.pitch, 0.5f);
  // A null clip and zeros are enough to stop the source, whichever clip it holds.
  manager.StopSFXPITCH(nullptr, 0.0f, 0.0f);
  EXPECT_FALSE(pitched.is_playing());

  // The source is idle after the stop, so only the sound setting can hold this play back. Once the
  // setting is on again the same call goes through, which shows that it is read at the call and
  // not kept from earlier.
  UserPrefs::Instance().isSound = false;
  manager.PlaySFXPITCH(&coin, 1.0f, 1.0f);
  EXPECT_EQ(pitched.plays().size(), 1u) << "sound off";
  UserPrefs::Instance().isSound = true;
  manager.PlaySFXPITCH(&coin, 1.0f, 1.0f);
  EXPECT_EQ(pitched.plays().size(), 2u) << "idle after the stop";
}

}  // namespace
}  // namespace fh::game
