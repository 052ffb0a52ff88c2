/*
 * Finds or creates the sound manager, gives it four audio sources and plays clips on them. Music
 * and its fade work through `activeSource`, ordinary and delayed effects share `sfxSource`, and
 * pitched effects have `sfxSourceLoop` to themselves. Starting an effect depends on the user's
 * sound setting; music, fading and stopping do not.
 */
#include "game/presentation/audio_manager.h"

#include "game/flow/game_manager.h"
#include "game/flow/user_prefs.h"

namespace fh::game {

// Each thread has its own registration, empty until Instance() is first called there.
thread_local Ref<AudioManager> AudioManager::instance;

const Register<AudioManager::SFXClips> sfx_clips_type("SFXClips", [](auto& f) {
  f.field("sound", &AudioManager::SFXClips::sound);
  f.field("audioClip", &AudioManager::SFXClips::audioClip);
});
const Register<AudioManager::MusicClips> music_clips_type("MusicClips", [](auto& f) {
  f.field("sound", &AudioManager::MusicClips::sound);
  f.field("audioClip", &AudioManager::MusicClips::audioClip);
});
const Register<AudioManager::GrabSounds> grab_sounds_type("GrabSounds", [](auto& f) {
  f.field("sound", &AudioManager::GrabSounds::sound);
  f.field("audioClip", &AudioManager::GrabSounds::audioClip);
});

struct AudioManagerFields {
  static void declare(Fields<AudioManager>& f) {
    f.field("sfxClipsArray", &AudioManager::sfxClipsArray);
    f.field("musicClipsArray", &AudioManager::musicClipsArray);
    f.field("breakClipsArray", &AudioManager::breakClipsArray);
    f.field("fadeDuration", &AudioManager::fadeDuration);
  }
};

const Register<AudioManager> audio_manager_type("AudioManager", AudioManagerFields::declare);

// The quitting test comes first, so a late call during shutdown cannot spawn a new manager. After
// that the registered manager is preferred, and the scene is searched only when there is none.
AudioManager* AudioManager::Instance() {
  if (GameManager* game = GameManager::Instance(); game && game->applicationIsQuitting) return nullptr;
  if (instance) return instance.get();
  World& world = World::current();
  if (AudioManager* found = world.find<AudioManager>()) {
    instance = found;
  } else {
    // Being created, the new manager adds its sources; its tables stay empty.
    Object& holder = world.create("Spawned Audio Manager");
    instance = &holder.add<AudioManager>();
  }
  return instance.get();
}

void AudioManager::on_created() {
  // No registration here: only Instance() registers a manager.
  musicSource1 = &object().add<AudioSource>();
  musicSource2 = &object().add<AudioSource>();
  sfxSource = &object().add<AudioSource>();
  sfxSourceLoop = &object().add<AudioSource>();
  musicSource1->loop = true;
  musicSource2->loop = true;
}

void AudioManager::PlayMusic(AudioClip* musicClip) {
  activeSource = firstMusicSourcePlaying ? musicSource1 : musicSource2;
  activeSource->clip = musicClip;
  // A fade leaves its source at volume 0, so new music must set the volume again to be heard.
  activeSource->volume = 1.0f;
  activeSource->play();
}

void AudioManager::PlaySFX(AudioClip* clip, float volume, float /*delay*/) {
  if (!UserPrefs::Instance().isSound) return;
  sfxSource->clip = clip;
  // DelayedSFX leaves its own volume on this shared source; resetting it to 1 leaves this clip's
  // loudness to the `volume` passed with the one-shot.
  sfxSource->volume = 1.0f;
  if (clip) sfxSource->play_one_shot(*clip, volume);
}

// The sound setting and the busy source are tested now, not when the wait ends. Several requests
// made while the source is silent therefore each start their own routine.
void AudioManager::PlayDelayedSFX(AudioClip* clip, float volume, float delay) {
  if (!UserPrefs::Instance().isSound || sfxSource->is_playing()) return;
  start_routine(DelayedSFX(clip, volume, delay));
}

// Takes a Ref, not the caller's raw pointer, because the clip is held across the wait; it is
// tested for null only afterwards, just before playing.
Routine AudioManager::DelayedSFX(Ref<AudioClip> clip, float volume, float delay) {
  co_await wait_seconds(delay);
  sfxSource->clip = clip;
  sfxSource->volume = volume;
  if (AudioClip* c = clip.get()) sfxSource->play_one_shot(*c, volume);
}

void AudioManager::PlaySFXPITCH(AudioClip* clip, float pitch, float volume) {
  if (!UserPrefs::Instance().isSound) return;
  sfxSourceLoop->clip = clip;
  // Set before the playing test, so repeated calls can bend the pitch of a sound that is already
  // running.
  sfxSourceLoop->pitch = pitch;
  if (!sfxSourceLoop->is_playing() && clip) sfxSourceLoop->play_one_shot(*clip, volume);
}

// Does not look at the sound setting, so a pitched effect can still be stopped after sound was
// switched off.
void AudioManager::StopSFXPITCH(AudioClip* /*clip*/, float /*pitch*/, float /*volume*/) {
  sfxSourceLoop->stop();
}

void AudioManager::FadeSound() {
  if (activeSource) start_routine(Fade());
}

// Starts from 1, the volume PlayMusic sets; halfway through `fadeDuration` it is 0.5. The source
// is tested again after every wait, because other code runs between frames and may have cleared
// it.
Routine AudioManager::Fade() {
  for (Over over(world().clock(), fadeDuration); over.running();) {
    if (!activeSource) co_return;
    activeSource->volume = lerp(1.0f, 0.0f, over.share());
    over.advance();
    co_await next_frame();
  }
  if (!activeSource) co_return;
  // Sets silence outright, so the end does not depend on the loop's last step reaching a share of
  // exactly 1.
  activeSource->volume = 0.0f;
  activeSource->stop();
}

}  // namespace fh::game
