// How asset files name audio clips and sources. A clip's "file" is read and checked as the asset loads.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio.h"
#include "platform/registry.h"

namespace fh {

/// "file": a path under the assets folder of a PCM WAV file, read when the field is applied.
template <>
struct Codec<WavData> {
  static Apply<WavData> parse(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_string()) ctx.fail("expected the path of a WAV file under the assets folder");
    const std::string path = j.as_string();
    const std::filesystem::path relative(path);
    bool inside = !path.empty() && relative.is_relative();
    for (const auto& part : relative)
      if (part == "..") inside = false;
    if (!inside) ctx.fail("'" + path + "' is not a path under the assets folder");
    return [path, file = ctx.file(), place = ctx.place()](WavData& out, const Resolver& r) {
      const auto wav_file = r.resources().inside_root(path);
      if (!wav_file)
        throw AssetError(file, place,
                         "the WAV file '" + path +
                             "' leads outside the assets folder through a link; only "
                             "files inside it are read");
      // The kind of file before opening it: a folder opens like a file and throws on its first read, and
      // a FIFO blocks the open until something writes to it.
      std::error_code unreadable;
      const auto kind = std::filesystem::status(*wav_file, unreadable).type();
      if (kind == std::filesystem::file_type::not_found)
        throw AssetError(file, place, "the WAV file '" + path + "' cannot be read: there is no such file");
      if (kind != std::filesystem::file_type::regular)
        throw AssetError(file, place,
                         "the WAV file '" + path + "' is not a plain file (a folder, a FIFO or a device)");
      std::ifstream in(*wav_file, std::ios::binary);
      if (!in) throw AssetError(file, place, "the WAV file '" + path + "' cannot be read");
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      try {
        out = parse_wav(bytes);
      } catch (const std::runtime_error& e) {
        throw AssetError(file, place, "the WAV file '" + path + "': " + e.what());
      }
      out.file = path;
    };
  }
};

namespace {

const Register<AudioClip> audio_clip_type("AudioClip", [](auto& f) { f.field("file", &AudioClip::wav); });
const Register<AudioSource> audio_source_type("AudioSource", [](auto& f) {
  f.field("clip", &AudioSource::clip);
  f.field("volume", &AudioSource::volume);
  f.field("pitch", &AudioSource::pitch);
  f.field("loop", &AudioSource::loop);
});

}  // namespace

}  // namespace fh
