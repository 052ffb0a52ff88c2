#pragma once
// Sound: clips read from WAV files, sources on scene objects that play them, and the world's audio
// device that makes them heard.
//
//   assets/Sounds/Coin.json:  {"data": {"type": "AudioClip", "fields": {"file": "Sounds/coin.wav"}}}
//
// The device is a World service, world.service<Audio>(). It starts as the null device: nothing is heard
// and every play lasts its clip's length in game time, so tests and headless runs behave like real ones
// and never touch a sound card. The windowed runtime calls open_device() to be heard through SDL2_mixer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/resources.h"
#include "platform/system.h"

namespace fh {

class Audio;
class World;

/// The samples of a WAV file as the file stores them: little-endian PCM frames, channels interleaved.
struct WavData {
  /// The file's path under the assets folder, as the asset names it ("Sounds/coin.wav").
  std::string file;
  int sample_rate = 0;
  int channels = 0;
  /// 8 (unsigned) or 16 (signed) bits per sample.
  int bits = 0;
  std::vector<std::uint8_t> samples;
};

/// Reads a PCM WAV file's bytes. Throws std::runtime_error saying what is wrong with them.
WavData parse_wav(const std::vector<std::uint8_t>& bytes);

/// A sound clip. Its WAV file is read and checked when the asset loads: a missing, unreadable or
/// non-PCM file refuses the asset with an AssetError naming the asset, the field and the WAV file.
class AudioClip : public DataAsset {
 public:
  const std::string& file() const { return wav.file; }
  /// Seconds at pitch 1.
  double length() const;
  int sample_rate() const { return wav.sample_rate; }
  int channels() const { return wav.channels; }
  int bits() const { return wav.bits; }

  /// Filled from the asset's "file" field.
  WavData wav;
};

/// One play request a source carried out, kept for tests and tools.
struct AudioPlay {
  Ref<AudioClip> clip;
  /// play_one_shot (true) or play (false).
  bool one_shot = false;
  /// The source's volume at the call.
  float volume = 1.0f;
  /// The one-shot's volume scale; 1 for play().
  float scale = 1.0f;
  float pitch = 1.0f;
  /// A looping play(); one-shots never loop.
  bool loop = false;
  /// Game time of the call.
  double time = 0.0;
};

/// Plays clips at its object. What is heard is volume × scale, clamped to 0..1.
///
/// play() plays `clip` as the source's main sound, replacing the main sound it played before; one-shots
/// overlap it and each other. The clip, pitch and loop flag are taken when a play starts; the volume is
/// followed while it plays (a fade works). A disabled source, or one on an inactive object, plays
/// nothing (with a warning), and disabling it stops what it plays.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  Ref<AudioClip> clip;
  float volume = 1.0f;
  /// Speed and height: 2 plays an octave up in half the time. Must be above 0.
  float pitch = 1.0f;
  bool loop = false;

  /// Plays `clip` from its start (nothing without a clip, but the main sound before it stops).
  void play();
  /// Plays `clip` once, over whatever else the source plays, at `volume_scale` × volume.
  void play_one_shot(AudioClip& clip, float volume_scale = 1.0f);
  /// Stops the main sound and every one-shot.
  void stop();
  /// Something started on this source still plays.
  bool is_playing() const;

  /// Every play carried out, oldest first.
  const std::vector<AudioPlay>& plays() const { return plays_; }

 protected:
  void on_created() override;
  void on_disabled() override;

 private:
  friend class Audio;
  struct Voice {
    std::uint64_t id = 0;
    int channel = -1;   // the mixer's channel; -1 on the null device
    Clock::Ticks ends = 0;  // null device: game time it ends at
    float scale = 1.0f;
  };
  bool can_play(const char* what) const;
  void start(AudioClip& clip, bool one_shot, float scale, bool loop);

  Audio* audio_ = nullptr;
  std::optional<Voice> main_;
  std::vector<Voice> one_shots_;
  std::vector<AudioPlay> plays_;
};

/// The mixer's channel volume, 0..128, for a gain (volume × scale); NaN is silence.
int mixer_volume(float gain);

/// The world's audio device.
class Audio : public System {
 public:
  enum class Device { Null, Mixer };

  /// Registers itself with world.add_system; ~Audio closes the device and removes itself.
  explicit Audio(World& world);
  ~Audio() override;

  /// Opens the sound card through SDL2_mixer (initialising SDL's audio if nobody has). False, with a
  /// warning, when it cannot be opened; the null device then stays. What was playing stops.
  bool open_device();
  /// Closes the sound card, if open; plays are timed on game time again. What was playing stops.
  void use_null_device();
  Device device() const { return mixer_ ? Device::Mixer : Device::Null; }

 protected:
  /// Brings the mixer's channel volumes in line with their sources' volumes.
  void after_gui() override;

 private:
  friend class AudioSource;
  struct Mixer;

  AudioSource::Voice start(const AudioClip& clip, float gain, float pitch, bool loop);
  bool playing(const AudioSource::Voice& voice) const;
  void halt(const AudioSource::Voice& voice);
  void stop_all();

  World& world_;
  std::unique_ptr<Mixer> mixer_;
  std::vector<AudioSource*> sources_;
  std::uint64_t next_id_ = 1;
};

}  // namespace fh
