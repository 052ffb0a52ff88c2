#pragma once
// All sound of the game: two looping music sources, a one-shot source and a pitched source on the
// manager's object, and the authored tables that map sound identifiers to clips. Reached through
// Instance(), which finds or makes the manager; gameplay goes through AudioPlayer.

#include <vector>

#include "game/presentation/audio_player.h"
#include "platform/audio.h"
#include "platform/scene.h"

namespace fh::game {

class AudioManager : public Behaviour {
 public:
  struct SFXClips {
    AudioPlayer::SFX sound = AudioPlayer::SFX::COIN;
    Ref<AudioClip> audioClip;
  };
  struct MusicClips {
    AudioPlayer::MUSIC sound = AudioPlayer::MUSIC::GAMEPLAY;
    Ref<AudioClip> audioClip;
  };
  struct GrabSounds {
    AudioPlayer::BREAK sound{};
    Ref<AudioClip> audioClip;
  };

  /// Null while the application is quitting; else the registered manager, or the scene's, or a new one
  /// on "Spawned Audio Manager" (with empty tables).
  static AudioManager* Instance();

 private:
  friend struct AudioManagerFields;
  static thread_local Ref<AudioManager> instance;

  Ref<AudioSource> musicSource1;
  Ref<AudioSource> musicSource2;
  Ref<AudioSource> sfxSource;
  Ref<AudioSource> sfxSourceLoop;
  /// Nothing sets it: music always plays on musicSource2.
  bool firstMusicSourcePlaying = false;

 public:
  /// The music source started last; the fade acts on it.
  Ref<AudioSource> activeSource;
  std::vector<SFXClips> sfxClipsArray;
  std::vector<MusicClips> musicClipsArray;
  std::vector<GrabSounds> breakClipsArray;

  /// Loops `musicClip` at volume 1, replacing the music before it. Ignores the sound setting.
  void PlayMusic(AudioClip* musicClip);
  /// Plays `clip` once at `volume` when sound is on; `delay` has no effect.
  void PlaySFX(AudioClip* clip, float volume, float delay);
  /// Plays `clip` once at `volume` after `delay` seconds, unless sound is off or an effect plays now.
  void PlayDelayedSFX(AudioClip* clip, float volume, float delay);
  /// Plays `clip` once at `pitch` on the pitched source, unless that is playing (then only the clip and
  /// pitch change).
  void PlaySFXPITCH(AudioClip* clip, float pitch, float volume);
  /// Stops the pitched source; the arguments are ignored.
  void StopSFXPITCH(AudioClip* clip, float pitch, float volume);
  /// Fades the active music source out over fadeDuration seconds, then stops it.
  void FadeSound();

 protected:
  void on_created() override;

 private:
  float fadeDuration = 1.0f;

  Routine DelayedSFX(Ref<AudioClip> clip, float volume, float delay);
  Routine Fade();
};

}  // namespace fh::game
