// Sound in the window: the real game under Xvfb with SDL's disk audio driver, which writes what the mixer
// sends to the device into a file as fast as a sound card would play it. The bot's first sale must be
// heard: the first sound written is a coin, the buy chime of the lit star follows, and no upgrade was
// heard since none was bought. (The game has no sound of its own for a cut.)
//
// What is heard must be played in real time, as a player hears it, and end at a known frame: a counted
// run in the window goes at the machine's pace instead. So the bot's first 800 frames are recorded
// headless and watched in the window as a replay, which keeps the recorded frames' pace.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fieldhop_process.h"
#include "platform/audio.h"
#include "tests/xvfb.h"

namespace fh {
namespace {

// What the audio layer opens the device with: 44.1 kHz, two channels of signed 16 bits.
constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
// The game's clips are made at half the device's rate.
constexpr int kClipRate = 22050;
// Clips are looked for in pieces this long, and a piece is found where it is at least this alike.
constexpr double kPieceSeconds = 0.05;
constexpr double kLike = 0.9;
// Louder than this (of 32768) is a sound rather than the device's silence.
constexpr double kAudible = 300.0;

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

double sample(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

// The device's left channel brought to the clips' rate, two frames averaged into one.
std::vector<double> written_at_clip_rate(const std::vector<std::uint8_t>& raw) {
  const std::size_t frames = raw.size() / (2 * kDeviceChannels);
  std::vector<double> out;
  for (std::size_t f = 0; f + 1 < frames; f += kDeviceRate / kClipRate)
    out.push_back(0.5 * (sample(raw, f * kDeviceChannels) + sample(raw, (f + 1) * kDeviceChannels)));
  return out;
}

struct Clip {
  std::vector<double> samples;
  double seconds = 0.0;
};

Clip clip(const std::string& file) {
  const WavData wav = parse_wav(bytes_of(std::filesystem::path(FIELDHOP_ASSETS_DIR) / file));
  EXPECT_EQ(wav.sample_rate, kClipRate) << file;
  EXPECT_EQ(wav.channels, 1) << file;
  Clip out;
  for (std::size_t i = 0; i < wav.samples.size() / 2; ++i) out.samples.push_back(sample(wav.samples, i));
  out.seconds = static_cast<double>(out.samples.size()) / kClipRate;
  return out;
}

struct Match {
  double likeness = 0.0;  // normalised cross-correlation, 1 for the very same wave at any volume
  std::size_t at = 0;     // where in the written samples
};

// Where the written sound looks most like `part`, over every offset.
Match best_match(const std::vector<double>& written, const std::vector<double>& part) {
  Match best;
  if (part.empty() || written.size() < part.size()) return best;
  double part_energy = 0.0;
  for (double c : part) part_energy += c * c;
  double energy = 0.0;  // of the written window at `at`, kept as it slides
  for (std::size_t i = 0; i < part.size(); ++i) energy += written[i] * written[i];
  for (std::size_t at = 0; at + part.size() <= written.size(); ++at) {
    if (at > 0)
      energy +=
          written[at + part.size() - 1] * written[at + part.size() - 1] - written[at - 1] * written[at - 1];
    if (energy <= part_energy * 1e-4) continue;
    double dot = 0.0;
    for (std::size_t i = 0; i < part.size(); ++i) dot += written[at + i] * part[i];
    const double likeness = dot / std::sqrt(energy * part_energy);
    if (likeness > best.likeness) best = {likeness, at};
  }
  return best;
}

// Where in the written sound (seconds) `clip` was heard, or a negative number when it was not. A counted
// run steps faster than the device plays, so sounds pile up and clip the mix: the clip is cut into pieces
// of kPieceSeconds, and it counts as heard where two pieces or more match well, each at its own place in it.
double heard_at(const std::vector<double>& written, const Clip& clip) {
  std::vector<double> starts;
  const auto piece = static_cast<std::size_t>(kPieceSeconds * kClipRate);
  for (std::size_t from = 0; from + piece <= clip.samples.size(); from += piece) {
    const std::vector<double> part(clip.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                   clip.samples.begin() + static_cast<std::ptrdiff_t>(from + piece));
    const Match m = best_match(written, part);
    if (m.likeness > kLike)
      starts.push_back(static_cast<double>(m.at) / kClipRate - static_cast<double>(from) / kClipRate);
  }
  for (double start : starts)
    if (std::count_if(starts.begin(), starts.end(), [&](double s) { return std::abs(s - start) < 0.005; }) >=
        2)
      return start;
  return -1.0;
}

TEST(SoundInTheWindow, TheFirstSalesCoinsAndBuyChimeAreWrittenToTheDevice) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  test::TempDir dir;
  const auto pcm = dir.path() / "device.raw";
  const auto log = dir.path() / "log.txt";
  // Seed 4's bot fills its bin and sells it within 800 frames; a small window keeps drawing cheap.
  const auto recording = dir.path() / "run.fhr";
  test::run_fieldhop({"--headless", "--autoplay", "--frames", "800", "--seed", "4", "--data-dir",
                      dir.arg("rec"), "--record", recording.string()});
  ASSERT_TRUE(std::filesystem::exists(recording));
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + pcm.string() + "' " +
                              test::kOnVirtualScreen + "'" + FIELDHOP_BINARY + "' --replay '" +
                              recording.string() + "' --window 270x480 > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  const std::string output{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  ASSERT_NE(output.find("audio: playing through SDL2_mixer"), std::string::npos) << output;
  ASSERT_EQ(output.find("running headless"), std::string::npos) << output;

  const std::vector<double> written = written_at_clip_rate(bytes_of(pcm));
  ASSERT_GT(written.size(), static_cast<std::size_t>(kClipRate)) << "less than a second was written";
  const auto first_sound =
      std::find_if(written.begin(), written.end(), [](double v) { return std::abs(v) > kAudible; });
  ASSERT_NE(first_sound, written.end()) << "only silence was written";
  const double first = static_cast<double>(first_sound - written.begin()) / kClipRate;

  // Nothing sounds before the sale: the first sound written is its first coin. (The sale's coins pile up
  // on each other within a few milliseconds, so only the first one's opening is clean.)
  const Clip coin = clip("Sounds/coin.wav");
  const auto piece = static_cast<std::ptrdiff_t>(kPieceSeconds * kClipRate);
  const Match opening =
      best_match(std::vector<double>(first_sound - std::min(piece, first_sound - written.begin()),
                                     first_sound + std::min(2 * piece, written.end() - first_sound)),
                 std::vector<double>(coin.samples.begin(), coin.samples.begin() + piece));
  EXPECT_GT(opening.likeness, kLike) << "the first sound is not a coin";
  EXPECT_GT(heard_at(written, clip("Sounds/buy.wav")), first)
      << "the lit star's buy chime was not heard after it";
  EXPECT_LT(heard_at(written, clip("Sounds/upgrade.wav")), 0.0)
      << "an upgrade was heard though none was bought";
}

}  // namespace
}  // namespace fh
