// Audio sources and the world's audio device: the null device times plays on game time; the mixer
// device plays them on SDL2_mixer channels.

#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 256;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A WAV file of the clip's samples that claims `rate` frames per second: SDL converts it to the device's
// rate, so claiming pitch × the real rate plays the clip at that pitch.
std::vector<std::uint8_t> wav_at_rate(const WavData& wav, int rate) {
  // Bytes per frame: 16-bit stereo gives 2 × 16 / 8 = 4, which at 44100 frames a second makes the
  // byte rate below 176400.
  const auto frame = static_cast<std::uint16_t>(wav.channels * wav.bits / 8);
  std::vector<std::uint8_t> out;
  out.reserve(44 + wav.samples.size());
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put_u32(out, static_cast<std::uint32_t>(36 + wav.samples.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint16_t>(wav.channels));
  put_u32(out, static_cast<std::uint32_t>(rate));
  put_u32(out, static_cast<std::uint32_t>(rate) * frame);
  put_u16(out, frame);
  put_u16(out, static_cast<std::uint16_t>(wav.bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put_u32(out, static_cast<std::uint32_t>(wav.samples.size()));
  out.insert(out.end(), wav.samples.begin(), wav.samples.end());
  return out;
}

std::string object_name(const Component& c) {
  return "'" + c.object().name() + "'";
}

std::string number(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

#if defined(__linux__)
// alsa-lib writes every step of a failed open to standard error itself ("ALSA lib confmisc.c:855:
// (parse_card) cannot find card '0'", eight lines and more where there is no sound card), before SDL
// reports the failure in one. Its lines go to our log at debug level instead, through the error handler
// of the copy SDL loads: opening it here first gives SDL the same library, and nothing is linked to it.
void alsa_line(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log::debug(std::string("audio: ALSA ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
             (function ? function : "?") + ") " + text +
             (err ? std::string(": ") + std::strerror(-err) : ""));
}

void quieten_alsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (!alsa) return;  // SDL will not find it either, and so prints nothing of it
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsa_line);
}
#else
void quieten_alsa() {}
#endif

// Said once, the reason in SDL's words: the game goes on, silent, and the player's SOUND setting is
// the profile's and stays as it is.
void say_silent(const std::string& why) {
  log::warning("audio: no sound device (" + why +
               "); the game goes on silent, its SOUND setting kept as it is");
}

}  // namespace

// Gain 0.5 gives 64 of the mixer's 128, and 1.5 is cut to 128; zero and negative gains are silent.
int mixer_volume(float gain) {
  if (!(gain > 0.0f)) return 0;  // also NaN
  return static_cast<int>(std::lround(std::min(gain, 1.0f) * MIX_MAX_VOLUME));
}

// --- The mixer device ---------------------------------------------------------------------------------

struct Audio::Mixer {
  bool quit_sdl_audio = false;       // we initialised SDL's audio, so we end it
  bool opened = false;               // Mix_OpenAudio succeeded
  std::vector<std::uint64_t> owner;  // per channel: the voice that played on it last
  // Per clip and claimed rate; loaded on a clip's first play at that pitch.
  std::map<std::tuple<std::uint32_t, std::uint32_t, int>, Mix_Chunk*> chunks;

  // Also runs when open_device() gives up halfway, so the flags undo just the steps that
  // succeeded. Channels are halted before their chunks are freed, since a playing channel still
  // reads its chunk, and SDL's audio ends after the mixer that uses it.
  ~Mixer() {
    if (opened) {
      Mix_HaltChannel(-1);
      for (auto& [key, chunk] : chunks) Mix_FreeChunk(chunk);
      Mix_CloseAudio();
    }
    if (quit_sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Mix_Chunk* chunk(const AudioClip& clip, float pitch) {
    // A 22050 Hz clip claims 44100 at pitch 2 and 11025 at pitch 0.5. The floor of 1 keeps a tiny
    // pitch from claiming a rate of 0.
    const int rate =
        std::max(1, static_cast<int>(std::lround(clip.sample_rate() * static_cast<double>(pitch))));
    const auto key = std::make_tuple(clip.handle().index, clip.handle().generation, rate);
    if (auto it = chunks.find(key); it != chunks.end()) return it->second;
    const std::vector<std::uint8_t> file = wav_at_rate(clip.wav, rate);
    // The final 1 has the mixer close the stream. The chunk holds its own converted copy, so
    // `file` may go when this returns. A failed load is not cached and is tried again on the next
    // play.
    Mix_Chunk* made = Mix_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    if (!made) {
      log::warning("audio: the clip '" + clip.file() + "' cannot be played: " + Mix_GetError());
      return nullptr;
    }
    chunks.emplace(key, made);
    return made;
  }

  // A free channel, adding channels while there are fewer than kMostChannels; -1 when all are busy.
  int free_channel() {
    int channel = Mix_GroupAvailable(-1);
    // Doubling takes the 16 channels through 32, 64 and 128 to 256, where it stops. `owner` grows
    // in step, and new channels hold 0, which no voice has because ids start at 1.
    while (channel == -1 && owner.size() < static_cast<std::size_t>(kMostChannels)) {
      const int had = static_cast<int>(owner.size());
      owner.resize(static_cast<std::size_t>(Mix_AllocateChannels(had * 2)), 0);
      channel = Mix_GroupAvailable(-1);
    }
    return channel;
  }
};

Audio::Audio(World& world) : world_(world) {
  world_.add_system(*this, Slot::Audio);
}

Audio::~Audio() {
  // Sources may outlive the device: with audio_ null, their stop() and destructor no longer call
  // into it.
  for (AudioSource* source : sources_) source->audio_ = nullptr;
  mixer_.reset();
  world_.remove_system(*this);
}

bool Audio::open_device() {
  if (mixer_) return true;
  auto mixer = std::make_unique<Mixer>();
  quieten_alsa();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      say_silent(SDL_GetError());
      return false;
    }
    mixer->quit_sdl_audio = true;
  }
  if (Mix_OpenAudio(kOutputRate, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) != 0) {
    say_silent(std::string("opening it failed: ") + Mix_GetError());
    return false;
  }
  mixer->opened = true;
  mixer->owner.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
  stop_all();
  mixer_ = std::move(mixer);
  log::info("audio: playing through SDL2_mixer");
  return true;
}

void Audio::use_null_device() {
  if (!mixer_) return;
  stop_all();
  mixer_.reset();
}

AudioSource::Voice Audio::start(const AudioClip& clip, float gain, float pitch, bool loop) {
  AudioSource::Voice voice;
  voice.id = next_id_++;
  const Clock& clock = world_.clock();
  if (!mixer_) {
    // A 3 second clip at pitch 2 ends 1.5 seconds from now. can_play() has already refused a pitch
    // of 0, so this cannot divide by zero.
    voice.ends = clock.after(loop ? std::numeric_limits<double>::infinity() : clip.length() / pitch);
    return voice;
  }
  voice.ends = clock.ticks();  // a play the mixer refuses is over at once
  Mix_Chunk* chunk = mixer_->chunk(clip, pitch);
  if (!chunk) return voice;
  const int channel = mixer_->free_channel();
  if (channel < 0) {
    log::warning("audio: every mixer channel is busy; '" + clip.file() + "' is not played");
    return voice;
  }
  // Set before the play starts, so the sound does not begin at the level the channel's last one
  // left.
  Mix_Volume(channel, mixer_volume(gain));
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    log::warning("audio: '" + clip.file() + "' cannot be played: " + Mix_GetError());
    return voice;
  }
  mixer_->owner[static_cast<std::size_t>(channel)] = voice.id;
  voice.channel = channel;
  return voice;
}

// Channels are reused, so a busy channel proves nothing by itself: its owner must still be this
// voice. Channel -1 covers null-device voices and plays the mixer refused; the latter end at the
// tick they started, so they do not count as playing.
bool Audio::playing(const AudioSource::Voice& voice) const {
  if (voice.channel < 0) return world_.clock().ticks() < voice.ends;
  return mixer_ && mixer_->owner[static_cast<std::size_t>(voice.channel)] == voice.id &&
         Mix_Playing(voice.channel) != 0;
}

void Audio::halt(const AudioSource::Voice& voice) {
  // Without the owner check, stopping a finished voice would cut off a newer sound that has since
  // taken its channel.
  if (voice.channel >= 0 && mixer_ && mixer_->owner[static_cast<std::size_t>(voice.channel)] == voice.id)
    Mix_HaltChannel(voice.channel);
}

void Audio::stop_all() {
  for (AudioSource* source : sources_) source->stop();
}

void Audio::after_gui() {
  if (!mixer_) return;
  for (AudioSource* source : sources_) {
    auto follow = [&](const AudioSource::Voice& voice) {
      // one_shots_ can still hold finished voices whose channel now belongs to another sound;
      // these must not change its volume.
      if (voice.channel >= 0 && mixer_->owner[static_cast<std::size_t>(voice.channel)] == voice.id)
        Mix_Volume(voice.channel, mixer_volume(source->volume * voice.scale));
    };
    if (source->main_) follow(*source->main_);
    for (const AudioSource::Voice& voice : source->one_shots_) follow(voice);
  }
}

// --- Sources ------------------------------------------------------------------------------------------

AudioSource::~AudioSource() {
  if (!audio_) return;
  stop();
  std::erase(audio_->sources_, this);
}

void AudioSource::on_created() {
  audio_ = &world().service<Audio>();
  audio_->sources_.push_back(this);
}

void AudioSource::on_disabled() {
  stop();
}

bool AudioSource::can_play(const char* what) const {
  if (!active_and_enabled() || !audio_) {
    log::warning(std::string("AudioSource on ") + object_name(*this) + ": cannot " + what +
                 " while disabled or inactive");
    return false;
  }
  // Written as a negation so that NaN fails too. The pitch later divides a length or multiplies a
  // sample rate, so infinity is refused as well.
  if (!(pitch > 0.0f) || !std::isfinite(pitch)) {
    log::warning(std::string("AudioSource on ") + object_name(*this) + ": pitch " + number(pitch) +
                 " must be above 0; not played");
    return false;
  }
  return true;
}

void AudioSource::start(AudioClip& played, bool one_shot, float scale, bool looping) {
  AudioPlay record;
  record.clip = played;
  record.one_shot = one_shot;
  record.volume = volume;
  record.scale = scale;
  record.pitch = pitch;
  record.loop = looping;
  record.time = world().clock().time();
  // Recorded before the device is asked, so a play the mixer refuses is listed too.
  plays_.push_back(record);

  Voice voice = audio_->start(played, volume * scale, pitch, looping);
  voice.scale = scale;
  if (one_shot)
    one_shots_.push_back(voice);
  else
    main_ = voice;
}

void AudioSource::play() {
  if (!can_play("play")) return;
  // Reached once can_play() agrees: a refused play leaves the current main sound going, while one
  // without a clip still ends it.
  if (main_) audio_->halt(*main_);
  main_.reset();
  if (AudioClip* c = clip.get()) start(*c, false, 1.0f, loop);
}

void AudioSource::play_one_shot(AudioClip& played, float volume_scale) {
  if (!can_play("play a one-shot")) return;
  // Finished one-shots are dropped here, before a new one is added, so the list does not grow with
  // each play.
  std::erase_if(one_shots_, [&](const Voice& v) { return !audio_->playing(v); });
  start(played, true, volume_scale, false);
}

void AudioSource::stop() {
  if (audio_) {
    if (main_) audio_->halt(*main_);
    for (const Voice& v : one_shots_) audio_->halt(v);
  }
  main_.reset();
  one_shots_.clear();
}

bool AudioSource::is_playing() const {
  if (!audio_) return false;
  if (main_ && audio_->playing(*main_)) return true;
  // Finished voices may still be stored, so a non-empty list does not mean something is heard.
  return std::any_of(one_shots_.begin(), one_shots_.end(),
                     [&](const Voice& v) { return audio_->playing(v); });
}

}  // namespace fh
