/*
 * Turns sound identifiers into clips from the audio manager's tables and hands them back to the
 * manager to play. Each play method first asks for the manager and does nothing when there is
 * none, as while the application is quitting. The getters ask for it again themselves, so they can
 * also be called alone.
 */
#include "game/presentation/audio_player.h"

#include "game/presentation/audio_manager.h"

namespace fh::game {
namespace {

constexpr float kDelayedVolume = 0.5f;
constexpr float kDelaySeconds = 0.15f;

// The clip of the first entry for `sound`, scanning from index 0.
template <class Entry, class Sound>
AudioClip* first_clip(const std::vector<Entry>& table, Sound sound) {
  for (const Entry& entry : table)
    if (entry.sound == sound) return entry.audioClip.get();
  // A sound missing from the table is not an error: the manager's effect methods accept the null
  // clip and start no one-shot.
  return nullptr;
}

}  // namespace

void AudioPlayer::soundSFX(SFX sound) {
  if (AudioManager* manager = AudioManager::Instance()) manager->PlaySFX(getSFX(sound), 1.0f, 0.0f);
}

void AudioPlayer::soundDelaySFX(SFX sound) {
  if (AudioManager* manager = AudioManager::Instance())
    manager->PlayDelayedSFX(getSFX(sound), kDelayedVolume, kDelaySeconds);
}

void AudioPlayer::soundMusic(MUSIC sound) {
  if (AudioManager* manager = AudioManager::Instance()) manager->PlayMusic(getMusic(sound));
}

// Grab sounds go to the same source as the other effects, the one PlayDelayedSFX tests before it
// accepts a delayed sound.
void AudioPlayer::soundGrab(BREAK sound) {
  if (AudioManager* manager = AudioManager::Instance()) manager->PlaySFX(getGrabSound(sound), 1.0f, 0.0f);
}

AudioClip* AudioPlayer::getSFX(SFX sound) {
  AudioManager* manager = AudioManager::Instance();
  return manager ? first_clip(manager->sfxClipsArray, sound) : nullptr;
}

AudioClip* AudioPlayer::getMusic(MUSIC sound) {
  AudioManager* manager = AudioManager::Instance();
  return manager ? first_clip(manager->musicClipsArray, sound) : nullptr;
}

AudioClip* AudioPlayer::getGrabSound(BREAK sound) {
  AudioManager* manager = AudioManager::Instance();
  return manager ? first_clip(manager->breakClipsArray, sound) : nullptr;
}

}  // namespace fh::game
