#pragma once
// A recording of a run (fieldhop --record): what the game was given, so that --replay plays it again to
// the same end. docs/replay-format.md describes the format for people; in short, version 1 is text, one
// record a line:
//
//   line 1     a JSON object: {"format": "fieldhop-replay", "version": 1, "assets": "<16 hex>",
//              "seed": S, "ads": {"fill_rate": .., "load_latency": .., "show_failure_rate": ..},
//              "social_cover": .., "hide_fps": .., "package_id": "..", "privacy_policy": "..",
//              "hash_every": N, "profile": [[key, "int"|"float"|"text", value], ...]}
//   a line per frame, frame 1 first: the frame's real length in clock ticks, then what the game was
//   given in that frame, in order, each a token after one space:
//     h<16 hex>              the state hash as the frame began, before its input
//     f1, f0                 the app went to the background, came back (between the last frame and this)
//     s<w>,<h>               the screen's size in pixels, from this frame on
//     d<p>:<x>,<y>@<w>,<h>   pointer p pressed at x,y in a window of w by h points; m moved, u lifted
//     a<x>,<y>               the stick's axis input
//     p                      Escape's pause toggled
//   the last line            end <frames> <16 hex>: the run ended properly after <frames> frames, with
//                            that state hash after leaving
//
// Numbers are written shortest-exact (platform/number_text.h), so they read back to the same bits. A file
// whose last line is not its end record is a run cut short (a crash, a kill) and is refused as such.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_setup.h"
#include "platform/clock.h"
#include "platform/prefs.h"
#include "runtime/input_tap.h"

namespace fh::app {

inline constexpr int kReplayVersion = 1;

/// A file that is no recording this build can play; the message names the file, where and what.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReplayHeader {
  GameSetup setup;
  std::uint64_t assets = 0;
  /// The preference store's rows as the run began.
  std::vector<PrefStore::Entry> profile;
  /// The run hashed its state every this many frames (0: only at the end).
  std::uint64_t hash_every = 0;
};

struct ReplayFrame {
  Clock::Ticks ticks = 0;
  std::optional<std::uint64_t> hash;
  std::optional<std::pair<int, int>> screen;
  /// In the order given; Focus events belong before the frame's step, the rest to its input phase.
  std::vector<InputEvent> events;
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayFrame> frames;
  std::uint64_t end_hash = 0;
};

/// Reads and checks all of `file`. Throws ReplayError for a file that cannot be read, is cut short, is
/// damaged (naming the line and the token) or is of a newer version.
Replay read_replay(const std::filesystem::path& file);

/// Writes a recording as the run goes: the header at once, then a line per frame. Buffered, and flushed
/// every second of frames, so a crash loses at most the last moments (and the file then lacks its end
/// record). Writes nothing on the heap per frame.
class ReplayWriter {
 public:
  /// Creates (or empties) `file` and writes the header. Throws ReplayError when it cannot, or when `file`
  /// is no regular file (a link, a device, a FIFO), which is left as it is.
  ReplayWriter(const std::filesystem::path& file, const ReplayHeader& header);
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  /// Starts the next frame's line (ending the one before).
  void frame(Clock::Ticks ticks);
  void hash(std::uint64_t hash);
  void screen(int width, int height);
  void event(const InputEvent& event);
  /// The end record after `frames` frames; the file is complete and closed. Throws ReplayError when
  /// the disk refused any of it.
  void end(std::uint64_t frames, std::uint64_t hash);

 private:
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void put(std::string_view text);
  void put(float value);
  /// "x,y".
  void put(Vec2 point);
  void put(std::int64_t value);
  /// Hands the buffer to the file.
  void flush();

  std::filesystem::path path_;
  std::unique_ptr<std::FILE, Close> out_;
  std::string buffer_;
  std::uint64_t frames_ = 0;
  bool open_line_ = false;
};

}  // namespace fh::app
