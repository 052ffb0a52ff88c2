// Clips read from WAV files as their assets load, broken files refused by name, and sources timed on
// game time by the null device; the mixer device opened through SDL's dummy driver.

#include "platform/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

namespace fs = std::filesystem;
// Assembles WAV files byte by byte, writes them with JSON assets that name them into a temporary
// folder, and loads them through Resources or a World to check formats and refusals. Playback
// tests start from stage(), which supplies a world, a half-second clip and a source, then count
// steps of this frame length: 0.5 s is 30 frames. The null device advances sounds on game time, so
// these counts are exact. The last tests steer SDL by environment variables to open, or fail to
// open, a real device.
constexpr double kFrame = 1.0 / 60.0;

// Writes the low byte first, as WAV requires. With 4 bytes, 22050 (0x5622) becomes 22 56 00 00 in
// hex. At most 4 bytes may be asked for, as a longer shift would exceed the 32-bit value.
void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so an id must be four long; "fmt " needs its
// trailing space.
void put(std::vector<std::uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

// The defaults describe a valid 16-bit mono PCM file, so a test need name only what it changes.
// The fields are plain ints and unchecked, which lets tests write headers the loader has to
// refuse.
struct Format {
  int rate = 22050;
  int channels = 1;
  int bits = 16;
  int format = 1;
};

// Gives 24 bytes: id, size field, then a 16-byte body. The last three values follow from the
// format: 44100 Hz, 2 channels and 16 bits give 176400 bytes a second and 4 bytes a frame. The
// size field starts at index 4, which the extensible case relies on to patch it.
std::vector<std::uint8_t> fmt_chunk(const Format& f) {
  std::vector<std::uint8_t> out;
  put(out, "fmt ");
  put(out, 16, 4);
  put(out, static_cast<std::uint32_t>(f.format), 2);
  put(out, static_cast<std::uint32_t>(f.channels), 2);
  put(out, static_cast<std::uint32_t>(f.rate), 4);
  put(out, static_cast<std::uint32_t>(f.rate * f.channels * f.bits / 8), 4);
  put(out, static_cast<std::uint32_t>(f.channels * f.bits / 8), 2);
  put(out, static_cast<std::uint32_t>(f.bits), 2);
  return out;
}

// The size written and the bytes really present are separate, so a chunk can claim more than it
// holds: 100 bytes claiming 4000 makes a truncated file. The samples are all zero, as the tests
// look at length and not at sound.
std::vector<std::uint8_t> data_chunk(std::size_t bytes, std::size_t claimed) {
  std::vector<std::uint8_t> out;
  put(out, "data");
  put(out, static_cast<std::uint32_t>(claimed), 4);
  out.resize(out.size() + bytes, 0);
  return out;
}

// Joins chunks in the order given, so a wrong order can be built too. The size counts "WAVE" and
// the chunks but not the 8 bytes before it: for a default half-second clip, 4 + 24 + 8 + 22050 =
// 22086 in a file of 22094 bytes.
std::vector<std::uint8_t> riff(const std::vector<std::vector<std::uint8_t>>& chunks) {
  std::vector<std::uint8_t> body;
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<std::uint8_t> out;
  put(out, "RIFF");
  put(out, static_cast<std::uint32_t>(4 + body.size()), 4);
  put(out, "WAVE");
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> wav(const Format& f, double seconds) {
  // Rounds to whole frames before multiplying, so the data never ends inside a frame and a product
  // such as 0.1 * 22050 cannot lose one to truncation. Half a second at the defaults is 11025
  // frames, or 22050 bytes.
  const auto bytes = static_cast<std::size_t>(std::lround(seconds * f.rate)) * f.channels * f.bits / 8;
  return riff({fmt_chunk(f), data_chunk(bytes, bytes)});
}

/// An assets folder of its own: WAV files and the AudioClip assets that name them.
class AudioAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fieldhop-audio-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and the
    // real folder name is in pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "Sounds");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write_wav(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before a load follows.
    std::ofstream(root_ / "Sounds" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  /// Sounds/<asset>.json naming `file`.
  void write_clip(const std::string& asset, const std::string& file) {
    // The file name goes into the JSON unescaped, so it must hold no quotes or backslashes.
    std::ofstream(root_ / "Sounds" / (asset + ".json"))
        << R"({"data": {"type": "AudioClip", "fields": {"file": ")" << file << R"("}}})";
  }
  // Both files have to exist before the load. The clip comes from the world's own resources, so
  // use the reference only while that world lives.
  AudioClip& clip(World& world, const std::string& asset, double seconds) {
    write_wav(asset + ".wav", wav(Format{}, seconds));
    write_clip(asset, "Sounds/" + asset + ".wav");
    return *world.resources().load<AudioClip>("Sounds/" + asset);
  }
  std::unique_ptr<World> world() { return std::make_unique<World>(WorldConfig::with_assets(root_)); }

  /// A world a frame in, with a half-second clip and a source "Speaker" holding it.
  struct Stage {
    // Tests unpack this as [w, half, source], so the order of the members matters. The two
    // references point at things held by the world, which must stay alive while they are used.
    std::unique_ptr<World> world;
    AudioClip& half;
    AudioSource& source;
  };
  Stage stage() {
    auto w = world();
    w->step(kFrame);
    AudioClip& half = clip(*w, "Half", 0.5);
    AudioSource& source = w->create("Speaker").add<AudioSource>();
    source.clip = half;
    // Moving the unique_ptr hands over ownership without moving the World itself, so half and
    // source remain valid.
    return Stage{std::move(w), half, source};
  }

  fs::path root_;
};

TEST_F(AudioAssets, AClipKeepsItsFormatAndLengthFromTheWav) {
  struct Case {
    Format format;
    double seconds;
  };
  const Case cases[] = {
      {{22050, 1, 16, 1}, 0.5},
      {{44100, 2, 16, 1}, 1.25},
      {{8000, 2, 8, 1}, 0.1},
      {{48000, 1, 16, 0xFFFE}, 0.0},  // extensible header, PCM underneath; an empty clip lasts no time
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "clip" + std::to_string(n++);
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> bytes = wav(c.format, c.seconds);
    if (c.format.format == 0xFFFE) {
      // Grow "fmt " to 40 bytes with the sub-format's GUID starting 01 00.
      std::vector<std::uint8_t> fmt = fmt_chunk(c.format);
      // Index 4 is the low byte of the chunk's size; 40 fits in it, so the other three stay zero.
      fmt[4] = 40;
      // The added part is 2 + 2 + 4 + 2 + 14 = 24 bytes, which takes the body from 16 to 40. The
      // 22 stored here counts what follows this field.
      put(fmt, 22, 2);
      put(fmt, static_cast<std::uint32_t>(c.format.bits), 2);
      put(fmt, 0, 4);
      // The real format, 1 for PCM, sits in the first two bytes of the GUID; the loader has to
      // look here because the main tag is only 0xFFFE.
      put(fmt, 1, 2);
      fmt.resize(fmt.size() + 14, 0);
      bytes = riff({fmt, data_chunk(0, 0)});
    }
    write_wav(name + ".wav", bytes);
    write_clip(name, "Sounds/" + name + ".wav");
    Resources resources(root_);
    const AudioClip* clip = resources.load<AudioClip>("Sounds/" + name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->file(), "Sounds/" + name + ".wav");
    EXPECT_EQ(clip->sample_rate(), c.format.rate);
    EXPECT_EQ(clip->channels(), c.format.channels);
    EXPECT_EQ(clip->bits(), c.format.bits);
    // The length is frames over rate: 1.25 s at 44100 Hz is 55125 frames. The tolerance only
    // covers floating-point error and is far smaller than one frame.
    EXPECT_NEAR(clip->length(), c.seconds, 1e-9);
  }
}

TEST(AudioClip, TheShippedClipsLoad) {
  Resources resources(FIELDHOP_ASSETS_DIR);
  for (const char* path :
       {"Sounds/Coin", "Sounds/Buy", "Sounds/StarFill", "Sounds/Upgrade", "Sounds/Gameplay"}) {
    SCOPED_TRACE(path);
    const AudioClip* clip = resources.load<AudioClip>(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->bits(), 16);
    // A clip that parses but has next to no samples would fail here.
    EXPECT_GT(clip->length(), 0.1);
  }
}

TEST_F(AudioAssets, ABrokenWavRefusesTheAssetNamingTheFileAndTheProblem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* problem;
  };
  // Starts from a good file and spoils its first byte, so the header is the only thing wrong.
  std::vector<std::uint8_t> not_riff = wav(Format{}, 0.1);
  not_riff[0] = 'X';
  std::vector<std::uint8_t> truncated = riff({fmt_chunk(Format{}), data_chunk(100, 4000)});
  // Each entry is built to fail on one point. In "ragged", stereo 16-bit frames take 4 bytes, so 6
  // bytes are a frame and a half; "unformatted" has both chunks but in the wrong order.
  const Case cases[] = {
      {"missing", {}, "cannot be read"},
      {"text", not_riff, "no RIFF/WAVE header"},
      {"float", wav(Format{22050, 1, 32, 3}, 0.1), "sample format 3 is not PCM"},
      {"wide", wav(Format{22050, 1, 24, 1}, 0.1), "24-bit samples"},
      {"silent", wav(Format{0, 1, 16, 1}, 0.1), "sample rate 0 Hz"},
      {"truncated", truncated, "runs past the end of the file"},
      {"unformatted", riff({data_chunk(4, 4), fmt_chunk(Format{})}), "comes before any \"fmt \" chunk"},
      {"empty", riff({fmt_chunk(Format{})}), "no \"data\" chunk"},
      {"ragged", riff({fmt_chunk(Format{22050, 2, 16, 1}), data_chunk(6, 6)}),
       "not a whole number of 4-byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("Sounds/") + c.name + ".wav";
    // Empty bytes mean that no WAV is written at all, which is how "missing" comes about.
    if (!c.bytes.empty()) write_wav(std::string(c.name) + ".wav", c.bytes);
    write_clip(c.name, file);
    Resources resources(root_);
    try {
      resources.load(std::string("Sounds/") + c.name);
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      // The error is pinned to the JSON asset and the field inside it, while the WAV's own path
      // appears only in the problem text.
      EXPECT_EQ(e.file(), (root_ / "Sounds" / (std::string(c.name) + ".json")).string());
      EXPECT_EQ(e.place(), "/data/fields/file");
      EXPECT_NE(e.problem().find("'" + file + "'"), std::string::npos) << e.what();
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
    // Loading again has to fail afresh; a half-built clip kept from the first attempt would be
    // returned here instead.
    EXPECT_THROW(resources.load(std::string("Sounds/") + c.name), AssetError)
        << "a refused clip is not cached";
  }
}

TEST_F(AudioAssets, AClipFileOutsideTheAssetsFolderIsRefused) {
  // A climb out of the folder, an absolute path and an empty one. The message must speak of the
  // path itself, not of a file that cannot be read.
  for (const char* file : {"../secret.wav", "/etc/passwd", ""}) {
    SCOPED_TRACE(file);
    write_clip("Outside", file);
    Resources resources(root_);
    try {
      resources.load("Sounds/Outside");
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      EXPECT_EQ(e.place(), "/data/fields/file");
      EXPECT_NE(e.problem().find("not a path under the assets folder"), std::string::npos) << e.what();
    }
  }
}

// --- Sources on the null device -----------------------------------------------------------------------

/// Frames until `source` stops playing, up to `most`.
int frames_playing(World& world, const AudioSource& source, int most = 600) {
  // Playing is checked before each step, so a silent source gives 0. The cap keeps a looping or
  // stuck sound from hanging the test: it returns 600, ten seconds' worth, and the comparison with
  // the expected count fails.
  int frames = 0;
  while (source.is_playing() && frames < most) {
    world.step(kFrame);
    ++frames;
  }
  return frames;
}

TEST_F(AudioAssets, ThePlayOfAClipLastsItsLengthOverPitchInGameTime) {
  struct Case {
    float pitch;
    bool one_shot;
    int frames;
  };
  // Frames are 0.5 s / pitch * 60: pitch 2 gives 15 and pitch 0.5 gives 60. One-shots follow the
  // same rule as the main sound.
  const Case cases[] = {{1.0f, false, 30}, {2.0f, false, 15}, {0.5f, true, 60}, {1.0f, true, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + (c.one_shot ? " one-shot" : ""));
    auto [w, half, source] = stage();
    source.pitch = c.pitch;
    EXPECT_EQ(w->service<Audio>().device(), Audio::Device::Null);
    if (c.one_shot)
      source.play_one_shot(half, 0.5f);
    else
      source.play();
    EXPECT_TRUE(source.is_playing());
    EXPECT_EQ(frames_playing(*w, source), c.frames);
  }
}

TEST_F(AudioAssets, OneShotsOverlapAndAPlayReplacesOnlyTheMainSound) {
  auto [w, half, source] = stage();
  source.play_one_shot(half);
  for (int i = 0; i < 15; ++i) w->step(kFrame);
  // Starts when the first one-shot is halfway, 15 frames in. If it cut the first off or were
  // ignored, the count below would not tell the former, but the latter would leave 15 frames
  // instead of 30.
  source.play_one_shot(half);
  EXPECT_EQ(frames_playing(*w, source), 30) << "the second one-shot keeps the source playing";

  // Everything has run out by now, so the second half starts from a silent source.
  source.loop = true;
  source.play();
  source.play_one_shot(half);
  source.loop = false;
  source.play();  // the looping sound gives way to a plain one; the one-shot plays on
  // One frame short of the clip's 30, so both the plain main sound and the one-shot are still
  // going when the clip is taken away.
  for (int i = 0; i < 29; ++i) w->step(kFrame);
  EXPECT_TRUE(source.is_playing());
  source.clip = nullptr;
  source.play();  // no clip: the main sound stops and nothing starts
  EXPECT_TRUE(source.is_playing()) << "the one-shot still has a frame to go";
  w->step(kFrame);
  EXPECT_FALSE(source.is_playing());
  // Three one-shots and two main plays; the call made with no clip adds no record.
  EXPECT_EQ(source.plays().size(), 5u) << "a play without a clip is not a play";
}

TEST_F(AudioAssets, ALoopPlaysUntilStoppedAndStopEndsEverything) {
  auto [w, half, source] = stage();
  source.loop = true;
  source.play();
  source.play_one_shot(half);
  // Five seconds, ten times the clip's length. The one-shot ended after 30 frames, so only the
  // loop can still be playing.
  for (int i = 0; i < 300; ++i) w->step(kFrame);
  EXPECT_TRUE(source.is_playing());
  // A new one-shot, so that stop has both a loop and a one-shot to end.
  source.play_one_shot(half);
  source.stop();
  EXPECT_FALSE(source.is_playing());
}

TEST_F(AudioAssets, PlaysAreRecordedAsAsked) {
  auto [w, half, source] = stage();
  // All the values used here are exact in binary, so the recorded floats can be compared with
  // plain equality.
  source.volume = 0.5f;
  source.pitch = 1.5f;
  source.loop = true;
  source.play();
  source.play_one_shot(half, 0.25f);
  ASSERT_EQ(source.plays().size(), 2u);
  const AudioPlay& main = source.plays()[0];
  const AudioPlay& shot = source.plays()[1];
  EXPECT_EQ(main.clip.get(), &half);
  EXPECT_FALSE(main.one_shot);
  EXPECT_TRUE(main.loop);
  // The scale is recorded apart from the source's volume, not multiplied in: the one-shot shows
  // volume 0.5 and scale 0.25. A plain play has scale 1.
  EXPECT_EQ(main.scale, 1.0f);
  EXPECT_TRUE(shot.one_shot);
  EXPECT_FALSE(shot.loop) << "one-shots never loop";
  EXPECT_EQ(shot.scale, 0.25f);
  for (const AudioPlay& p : source.plays()) {
    EXPECT_EQ(p.volume, 0.5f);
    EXPECT_EQ(p.pitch, 1.5f);
    // No step is taken after the plays, so the clock still reads the time at which they were made.
    EXPECT_DOUBLE_EQ(p.time, w->clock().time());
  }
}

TEST_F(AudioAssets, ASourceThatCannotPlaySaysWhyAndPlaysNothing) {
  struct Case {
    const char* name;
    std::function<void(AudioSource&)> spoil;
    const char* warning;
  };
  // NaN has its own case because every ordering comparison with it is false: a test for pitch <= 0
  // would let it through, while one that demands pitch > 0 refuses it.
  const Case cases[] = {
      {"disabled", [](AudioSource& s) { s.set_enabled(false); }, "AudioSource on 'Speaker': cannot play"},
      {"inactive", [](AudioSource& s) { s.object().set_active(false); },
       "AudioSource on 'Speaker': cannot play"},
      {"still", [](AudioSource& s) { s.pitch = 0.0f; }, "pitch 0 must be above 0"},
      {"backwards", [](AudioSource& s) { s.pitch = -1.0f; }, "must be above 0"},
      {"nan", [](AudioSource& s) { s.pitch = std::numeric_limits<float>::quiet_NaN(); }, "must be above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [w, half, source] = stage();
    // The source is spoiled after staging and before the capture opens, so the warning found comes
    // from the play calls.
    c.spoil(source);
    log::Capture capture;
    source.play();
    source.play_one_shot(half);
    EXPECT_TRUE(capture.contains(c.warning));
    EXPECT_FALSE(source.is_playing());
    EXPECT_TRUE(source.plays().empty());
  }
}

TEST_F(AudioAssets, SwitchingASourceOffStopsIt) {
  // Turning off the object must reach its source just as turning off the source itself does, and
  // must end the loop and the one-shot alike.
  for (bool deactivate_object : {false, true}) {
    SCOPED_TRACE(deactivate_object ? "object" : "source");
    auto [w, half, source] = stage();
    source.loop = true;
    source.play();
    source.play_one_shot(half);
    if (deactivate_object)
      source.object().set_active(false);
    else
      source.set_enabled(false);
    EXPECT_FALSE(source.is_playing());
  }
}

TEST_F(AudioAssets, PlaysStandStillWhileGameTimeDoes) {
  auto [w, half, source] = stage();
  source.play_one_shot(half);
  w->clock().set_time_scale(0.0f);
  // Two seconds of frames, four times the clip, but no game time passes.
  for (int i = 0; i < 120; ++i) w->step(kFrame);
  EXPECT_TRUE(source.is_playing());
  w->clock().set_time_scale(1.0f);
  // The full 30 frames remain, so the pause neither used up any of the sound nor is caught up
  // afterwards.
  EXPECT_EQ(frames_playing(*w, source), 30);
}

// --- The mixer ----------------------------------------------------------------------------------------

TEST(MixerVolume, MapsGainOntoTheMixersRangeAndClamps) {
  // The mixer's volume runs from 0 to 128, so 0.25 gives 32; gains outside 0 to 1 stop at the
  // ends. NaN has to be caught before the conversion, since turning it into an int is undefined,
  // and it counts as silence.
  const std::pair<float, int> cases[] = {{-1.0f, 0},
                                         {0.0f, 0},
                                         {0.25f, 32},
                                         {0.5f, 64},
                                         {1.0f, 128},
                                         {3.0f, 128},
                                         {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [gain, volume] : cases) EXPECT_EQ(mixer_volume(gain), volume) << "gain " << gain;
}

/// SDL_AUDIODRIVER for the length of a test.
class AudioDriver {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  // Create this before a device is opened, because SDL picks its driver when audio is initialised.
  explicit AudioDriver(const char* name) {
    if (const char* was = getenv("SDL_AUDIODRIVER")) was_ = was;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (was_.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", was_.c_str(), 1);
  }

 private:
  // Empty means there was nothing to put back, so the destructor removes the variable.
  std::string was_;
};

TEST_F(AudioAssets, TheMixerDevicePlaysOnChannelsAndGivesWayToTheNullDevice) {
  // Declared before the world, so it is destroyed after it and the variable stays in place while
  // the world shuts down.
  AudioDriver dummy("dummy");  // SDL's silent driver: a real mixer with no sound card behind it
  auto [w, half, source] = stage();
  source.loop = true;
  source.play();  // on the null device until the mixer opens

  Audio& audio = w->service<Audio>();
  ASSERT_TRUE(audio.open_device());
  EXPECT_EQ(audio.device(), Audio::Device::Mixer);
  EXPECT_FALSE(source.is_playing()) << "switching devices stops what played";

  // The source still has loop set. That matters here, because the mixer plays in real time and not
  // by world steps, so a looping sound keeps the checks independent of how fast the test runs.
  source.play();
  source.pitch = 2.0f;
  source.play_one_shot(half);
  EXPECT_TRUE(source.is_playing());
  source.volume = 0.3f;
  w->step(kFrame);  // the mixer follows the volume at the end of the frame
  EXPECT_TRUE(source.is_playing()) << "a looping channel plays on";
  source.stop();
  EXPECT_FALSE(source.is_playing());

  // Started again so that the switch back to the null device has something to stop.
  source.play();
  audio.use_null_device();
  EXPECT_EQ(audio.device(), Audio::Device::Null);
  EXPECT_FALSE(source.is_playing());
  // Settings on the source outlast the switch; only the sounds are dropped, and a new play works
  // at once.
  source.play();
  EXPECT_TRUE(source.is_playing());
}

TEST(Audio, ADeviceThatCannotOpenLeavesTheNullDevice) {
  AudioDriver none("no-such-driver");
  World world;
  // Opened after the world, so it holds only what comes from the attempt to open the device.
  log::Capture capture;
  EXPECT_FALSE(world.service<Audio>().open_device());
  EXPECT_EQ(world.service<Audio>().device(), Audio::Device::Null);
  EXPECT_TRUE(capture.contains("audio: no sound device"));
}

// Where ALSA has no such device its library writes each step of the failed open to standard error itself;
// the game says it once, in its log, and the player's SOUND setting is left alone.
TEST(Audio, AnAlsaDeviceThatCannotOpenIsOneLineOfTheLogAndNothingOfAlsas) {
  AudioDriver alsa("alsa");
  // Names the device for SDL to open, so the attempt fails even on a machine with a working sound
  // card.
  setenv("AUDIODEV", "fieldhop-no-such-device", 1);
  // The process id keeps test processes running side by side from sharing the file.
  const std::filesystem::path err_file =
      std::filesystem::temp_directory_path() / ("fieldhop-alsa-" + std::to_string(getpid()) + ".txt");
  World world;
  log::Capture capture;
  {
    // Standard error into a file while the device is tried.
    std::fflush(stderr);
    // The ALSA library writes to standard error directly, past the game's log, so the descriptor
    // itself has to be redirected; this copy is what restores it.
    const int saved = dup(2);
    std::FILE* file = std::fopen(err_file.c_str(), "w");
    ASSERT_TRUE(file);
    dup2(fileno(file), 2);
    EXPECT_FALSE(world.service<Audio>().open_device());
    // Flushed again before the switch back, so that late text goes to the file and not to the
    // terminal.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
  }
  unsetenv("AUDIODEV");
  std::ifstream in(err_file);
  const std::string err{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(err_file);
  // Checked only after standard error, the variable and the file are put right, so a skip leaves
  // nothing behind.
  if (capture.contains("'alsa' not available")) GTEST_SKIP() << "SDL has no ALSA driver here";
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  // Counts the audio lines above Debug level: finer detail may be logged freely, but the
  // player-facing message must appear exactly once.
  int said = 0;
  for (const log::Capture::Line& line : capture.lines())
    if (line.level != log::Level::Debug && line.text.starts_with("audio:")) {
      ++said;
      EXPECT_NE(line.text.find("the game goes on silent, its SOUND setting kept as it is"), std::string::npos)
          << line.text;
    }
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace fh
