/*
 * Reads a recording's text into a Replay and writes one token by token as a run goes. On the
 * reading side read_replay splits the file into lines, and header_from, frame_from and Token parse
 * them strictly, with Damaged turning a bad spot into a ReplayError that names the line. On the
 * writing side the put overloads fill one buffer, which flush hands to the file. The two sides
 * must agree: a token letter or header key changed in ReplayWriter has to change in the readers
 * too.
 */
#include "app/replay_file.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "app/fnv.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace fh::app {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormat = "fieldhop-replay";
// Lines go to the file every this many frames, a second of play at 60 frames a second: what a crash can
// lose. The buffer holds a second of the busiest play many times over, and grows for none.
constexpr std::uint64_t kFlushFrames = 60;
// 65536 bytes, reserved once by the writer's constructor.
constexpr std::size_t kBufferBytes = 1 << 16;

// --- Reading ------------------------------------------------------------------------------------------

class Damaged {
 public:
  // Keeps a reference to the path, not a copy, so the path must outlive this object.
  Damaged(const std::filesystem::path& file, std::size_t line) : file_(file), line_(line) {}
  [[noreturn]] void operator()(const std::string& what) const {
    throw ReplayError(file_.string() + ": line " + std::to_string(line_) + ": " + what);
  }

 private:
  const std::filesystem::path& file_;
  std::size_t line_;
};

// One token of a frame line, read front to back.
class Token {
 public:
  Token(std::string_view text, const Damaged& damaged) : text_(text), rest_(text), damaged_(damaged) {}

  template <class T>
  T number(int base = 10) {
    // Takes the longest run that reads as a number and leaves the rest: from "12,34" it returns 12
    // and leaves ",34" for expect(','). Text with no number at its front, or a value too large for
    // T, is refused. Callers end with done() so that leftovers do not pass unnoticed.
    T value{};
    auto [stop, error] = read(value, base);
    if (error != std::errc{} || stop == rest_.data()) bad("a number");
    rest_.remove_prefix(static_cast<std::size_t>(stop - rest_.data()));
    return value;
  }
  void expect(char c) {
    if (rest_.empty() || rest_.front() != c) bad(std::string("'") + c + "'");
    rest_.remove_prefix(1);
  }
  Vec2 point() {
    // x is read in a statement of its own because the comma has to be consumed between the two
    // numbers.
    const float x = number<float>();
    expect(',');
    return Vec2(x, number<float>());
  }
  void done() {
    if (!rest_.empty()) bad("to end");
  }
  [[noreturn]] void bad(const std::string& wanted) const {
    damaged_("token \"" + std::string(text_) + "\" wants " + wanted + " at \"" + std::string(rest_) + "\"");
  }

 private:
  template <class T>
  std::from_chars_result read(T& value, int base) {
    // Floating-point types go through read_number and ignore `base`; from_chars handles the
    // integers.
    const char* end = rest_.data() + rest_.size();
    if constexpr (std::is_floating_point_v<T>)
      return read_number(rest_.data(), end, value);
    else
      return std::from_chars(rest_.data(), end, value, base);
  }

  std::string_view text_, rest_;
  const Damaged& damaged_;
};

std::uint64_t hash_from(Token& token) {
  // Bare hexadecimal digits, with no 0x prefix: "ff" reads as 255. More digits than 64 bits can
  // hold are refused as out of range.
  return token.number<std::uint64_t>(16);
}

InputEvent pointer_event(InputEvent::Kind kind, Token& token) {
  InputEvent event;
  event.kind = kind;
  // Read as eight bits, so pointer 255 is accepted and 256 is refused as out of range.
  event.pointer = token.number<std::uint8_t>();
  token.expect(':');
  event.point = token.point();
  token.expect('@');
  event.window = token.point();
  return event;
}

ReplayFrame frame_from(std::string_view line, const Damaged& damaged) {
  // Cuts the line at single spaces; the first token is the frame's length and the others start
  // with a letter for their kind. "500 s800,600 d0:12.5,40@800,600" gives 500 ticks, an 800 by 600
  // screen and one press by pointer 0. Events keep the line's order, which the replay depends on.
  ReplayFrame frame;
  bool first = true;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    const std::string_view text = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    // Two spaces in a row leave an empty token here, and text.front() below needs at least one
    // character.
    if (text.empty()) damaged("two spaces in a row, or one at the end");
    Token token(text, damaged);
    if (first) {
      frame.ticks = token.number<Clock::Ticks>();
      if (frame.ticks < 0) token.bad("frame length of zero ticks or more");
      token.done();
      first = false;
      continue;
    }
    const char kind = text.front();
    // Consumes the letter just looked at, so the cases below start at the token's value.
    token.expect(kind);
    InputEvent event;
    switch (kind) {
      case 'h':
        frame.hash = hash_from(token);
        break;
      case 's': {
        const int width = token.number<int>();
        token.expect(',');
        frame.screen = std::make_pair(width, token.number<int>());
        break;
      }
      case 'd':
        frame.events.push_back(pointer_event(InputEvent::Kind::Down, token));
        break;
      case 'm':
        frame.events.push_back(pointer_event(InputEvent::Kind::Move, token));
        break;
      case 'u':
        frame.events.push_back(pointer_event(InputEvent::Kind::Up, token));
        break;
      case 'a':
        event.kind = InputEvent::Kind::Axis;
        event.point = token.point();
        frame.events.push_back(event);
        break;
      case 'p':
        event.kind = InputEvent::Kind::Pause;
        frame.events.push_back(event);
        break;
      case 'f':
        event.kind = InputEvent::Kind::Focus;
        // The writer puts only 1 or 0 here; a number other than 0 counts as paused.
        event.paused = token.number<int>() != 0;
        frame.events.push_back(event);
        break;
      default:
        damaged("token \"" + std::string(text) + "\" is of no kind this build knows");
    }
    // Runs for each kind, so trailing characters, as in "p1", are refused.
    token.done();
  }
  // `first` is still true only when the loop never ran.
  if (first) damaged("an empty line where a frame was expected");
  return frame;
}

template <class T>
T field(const Json& object, const char* key, const Damaged& damaged, const char* kind) {
  // Looks the key up and checks its JSON type before converting, so a wrong type gives a message
  // naming the key instead of the library's own exception. The whole-number branch wants an
  // unsigned value: 7 passes, while -7 and 7.0 do not. A floating-point field also accepts 7.
  const auto found = object.find(key);
  bool fits = found != object.end();
  if (fits) {
    if constexpr (std::is_same_v<T, bool>)
      fits = found->is_boolean();
    else if constexpr (std::is_same_v<T, std::string>)
      fits = found->is_string();
    else if constexpr (std::is_floating_point_v<T>)
      fits = found->is_number();
    else
      fits = found->is_number_unsigned();
  }
  if (!fits) damaged(std::string("the header's \"") + key + "\" is missing or not " + kind);
  return found->get<T>();
}

double rate(const Json& ads, const char* key, double most, const Damaged& damaged) {
  // The range test is written as a negated "inside" so that a NaN, for which both comparisons are
  // false, would be refused too.
  const double value = field<double>(ads, key, damaged, "a number");
  if (!(value >= 0.0 && value <= most))
    damaged(std::string("the header's \"ads\" \"") + key + "\" is " + std::to_string(value) +
            ", not from 0 to " + std::to_string(most));
  return value;
}

PrefStore::Entry entry_from(const Json& row, const Damaged& damaged) {
  if (!row.is_array() || row.size() != 3 || !row[0].is_string() || !row[1].is_string())
    damaged("a \"profile\" row is not [key, kind, value]: " + row.dump());
  PrefStore::Entry entry;
  entry.key = row[0].get<std::string>();
  const std::string kind = row[1].get<std::string>();
  const Json& value = row[2];
  // The value is compared with itself narrowed to 32 bits. 3000000000 narrows to -1294967296, the
  // two differ, and the row falls through to the refusal below.
  if (kind == "int" && value.is_number_integer() && value.get<std::int64_t>() == value.get<std::int32_t>()) {
    entry.kind = PrefStore::Kind::Int;
    entry.value = value.get<std::int32_t>();
  } else if (kind == "float" && value.is_number()) {
    // An integer such as 1 is accepted as well, since the declared kind decides what is stored.
    entry.kind = PrefStore::Kind::Float;
    entry.value = value.get<float>();
  } else if (kind == "text" && value.is_string()) {
    entry.kind = PrefStore::Kind::Text;
    entry.value = value.get<std::string>();
  } else {
    damaged("the \"profile\" row " + row.dump() + " holds no value of its kind");
  }
  return entry;
}

ReplayHeader header_from(std::string_view line, const std::filesystem::path& file, bool cut_short) {
  const Damaged damaged(file, 1);
  // The last argument turns parse exceptions off; text that is not JSON comes back as a discarded
  // value, tested next.
  const Json json = Json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    throw ReplayError(file.string() + " is not a fieldhop recording" +
                      (cut_short ? " (or one cut short in its header)" : "") +
                      ": line 1 is not a JSON object");
  if (const auto format = json.find("format"); format == json.end() || *format != kFormat)
    throw ReplayError(file.string() + " is not a fieldhop recording: line 1 has no \"format\": \"" +
                      std::string(kFormat) + "\"");
  // The version is settled before any other field is read, so a recording from a newer version is
  // reported as such and not as one with missing or odd fields.
  const auto version = field<std::uint64_t>(json, "version", damaged, "a whole number");
  if (version > static_cast<std::uint64_t>(kReplayVersion))
    throw ReplayError(file.string() + " was recorded by a newer fieldhop: format version " +
                      std::to_string(version) + ", and this build reads version " +
                      std::to_string(kReplayVersion) + " only");
  if (version < 1) damaged("format version 0 does not exist");

  ReplayHeader header;
  GameSetup& setup = header.setup;
  setup.seed = field<std::uint64_t>(json, "seed", damaged, "a whole number");
  const std::string assets = field<std::string>(json, "assets", damaged, "text");
  {
    // The hash is held as text, so it goes through a Token like the hashes in the frame lines. The
    // token only views `assets`, which outlives this block.
    Token token(assets, damaged);
    header.assets = hash_from(token);
    token.done();
  }
  // `json` is const, and operator[] on a const object must not be given an absent key, so contains
  // is asked first. The same goes for "profile" below.
  if (!json.contains("ads") || !json["ads"].is_object()) damaged("the header's \"ads\" is missing");
  const Json& ads = json["ads"];
  setup.ad_fill_rate = rate(ads, "fill_rate", 1.0, damaged);
  setup.ad_load_latency = rate(ads, "load_latency", 3600.0, damaged);
  setup.ad_show_failure_rate = rate(ads, "show_failure_rate", 1.0, damaged);
  setup.social_cover = field<double>(json, "social_cover", damaged, "a number");
  if (!(setup.social_cover >= 0.0 && setup.social_cover <= 3600.0))
    damaged("the header's \"social_cover\" is not from 0 to 3600");
  setup.hide_fps = field<bool>(json, "hide_fps", damaged, "true or false");
  setup.package_id = field<std::string>(json, "package_id", damaged, "text");
  if (!Application::valid_package_id(setup.package_id))
    damaged("the header's \"package_id\" is no package identifier");
  setup.privacy_policy = field<std::string>(json, "privacy_policy", damaged, "text");
  if (!Application::valid_web_address(setup.privacy_policy))
    damaged("the header's \"privacy_policy\" is no http or https address");
  header.hash_every = field<std::uint64_t>(json, "hash_every", damaged, "a whole number");
  if (!json.contains("profile") || !json["profile"].is_array())
    damaged("the header's \"profile\" is missing");
  for (const Json& row : json["profile"]) header.profile.push_back(entry_from(row, damaged));
  return header;
}

std::string kind_text(PrefStore::Kind kind) {
  return std::string(kind_name(kind));
}

}  // namespace

Replay read_replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ReplayError("cannot read the recording " + file.string());
  // The whole file stays in this string for the length of the function, because `lines` holds
  // views into it.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) throw ReplayError(file.string() + " is empty: no recording");

  std::vector<std::string_view> lines;
  // A final newline adds no empty line: "a\nb\n" gives two lines. An empty line in the middle is
  // kept, and frame_from refuses it.
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  Replay replay;
  replay.header = header_from(lines.front(), file, lines.size() == 1);
  // The final newline is required as well: a file cut inside its last hash would still start with
  // "end " and could parse as a shorter, wrong hash.
  if (lines.size() < 2 || !lines.back().starts_with("end ") || text.back() != '\n')
    throw ReplayError(
        file.string() + " is cut short after line " + std::to_string(lines.size()) +
        ": it has no end record, so the recording run never finished (it crashed or was killed)");
  const std::size_t last = lines.size() - 1;
  // There are at least two lines by now, so last is 1 or more; a header followed directly by the
  // end record gives zero frames.
  replay.frames.reserve(last - 1);
  // lines counts from 0 and messages from 1, hence i + 1. The temporary Damaged lives until
  // frame_from has returned.
  for (std::size_t i = 1; i < last; ++i) replay.frames.push_back(frame_from(lines[i], Damaged(file, i + 1)));

  const Damaged damaged(file, last + 1);
  // Drops the four characters of "end ", checked above. "end 120 <hash>" leaves "120 <hash>",
  // split at its first space.
  std::string_view end = lines.back().substr(4);
  const std::size_t space = end.find(' ');
  if (space == std::string_view::npos) damaged("the end record is not \"end <frames> <hash>\"");
  Token frames(end.substr(0, space), damaged);
  const auto count = frames.number<std::uint64_t>();
  frames.done();
  Token hash(end.substr(space + 1), damaged);
  replay.end_hash = hash_from(hash);
  hash.done();
  // Catches frame lines lost or added in the middle, which would otherwise go unnoticed as each
  // remaining line parses by itself.
  if (count != replay.frames.size())
    damaged("the end record counts " + std::to_string(count) + " frames, but the file holds " +
            std::to_string(replay.frames.size()));
  return replay;
}

// --- Writing ------------------------------------------------------------------------------------------

ReplayWriter::ReplayWriter(const std::filesystem::path& file, const ReplayHeader& header) : path_(file) {
  std::string trouble;
  // Ownership of the open file moves to out_, whose deleter closes it. On failure the pointer is
  // null and `trouble` supplies the reason for the message.
  out_.reset(open_for_writing(file, trouble).release());
  if (!out_) throw ReplayError("no recording made: " + trouble);
  // The writer keeps its own buffer (one copy a token, no lock), and hands it over at the flushes.
  std::setvbuf(out_.get(), nullptr, _IONBF, 0);
  // put measures against the capacity, so this call decides how much is collected between writes.
  buffer_.reserve(kBufferBytes);
  const GameSetup& setup = header.setup;
  // In the order a reader looks for them: what the file is first.
  using Ordered = nlohmann::ordered_json;
  Ordered profile = Ordered::array();
  for (const PrefStore::Entry& entry : header.profile)
    std::visit(
        [&](const auto& value) {
          // Three plain items make a JSON array, the [key, kind, value] row entry_from reads;
          // visit gives the value the JSON type of what the entry holds.
          profile.push_back({entry.key, kind_text(entry.kind), value});
        },
        entry.value);
  // A braced list whose items are all pairs led by a string becomes an object, as here and under
  // "ads".
  const Ordered json = {
      {"format", kFormat},
      {"version", kReplayVersion},
      {"assets", hash_text(header.assets)},
      {"seed", setup.seed},
      {"ads",
       {{"fill_rate", setup.ad_fill_rate},
        {"load_latency", setup.ad_load_latency},
        {"show_failure_rate", setup.ad_show_failure_rate}}},
      {"social_cover", setup.social_cover},
      {"hide_fps", setup.hide_fps},
      {"package_id", setup.package_id},
      {"privacy_policy", setup.privacy_policy},
      {"hash_every", header.hash_every},
      {"profile", profile},
  };
  // An indent of -1 keeps the JSON on one line, which the reader's split at newlines needs. The
  // replace handler puts a substitute character where a string is not valid UTF-8 instead of
  // throwing.
  put(json.dump(-1, ' ', false, Ordered::error_handler_t::replace));
  put("\n");
  flush();
}

// Closes the file without writing what the buffer still holds; without a call to end() the
// recording reads as cut short.
ReplayWriter::~ReplayWriter() = default;

void ReplayWriter::put(std::string_view text) {
  // Makes room first: with a capacity of 65536 and 65530 bytes held, a text of 10 bytes sends the
  // 65530 out before it is added. A text larger than the whole buffer goes straight to the file,
  // and the flush before it has kept the order.
  if (buffer_.size() + text.size() > buffer_.capacity()) flush();
  if (text.size() > buffer_.capacity())
    std::fwrite(text.data(), 1, text.size(), out_.get());
  else
    buffer_.append(text);
}

void ReplayWriter::flush() {
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_.get());
  buffer_.clear();
}

void ReplayWriter::put(float value) {
  put(std::string_view(shortest_text(value)));
}

void ReplayWriter::put(Vec2 point) {
  put(point.x);
  put(",");
  put(point.y);
}

void ReplayWriter::put(std::int64_t value) {
  // The longest 64-bit value, with its minus sign, takes 20 characters. to_chars adds no
  // terminator, so the length comes from the pointer it returns.
  char text[24];
  put(std::string_view(text,
                       static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

void ReplayWriter::frame(Clock::Ticks ticks) {
  // The previous line is ended only now, because hashes and events may join it until the next
  // frame begins. The newline goes in before the flush, so what is handed over ends with a whole
  // line. frames_ is 0, 60, 120 and so on at a flush: starting frame 61 sends out frames 1 to 60.
  if (open_line_) put("\n");
  if (frames_ % kFlushFrames == 0) flush();
  put(static_cast<std::int64_t>(ticks));
  open_line_ = true;
  ++frames_;
}

void ReplayWriter::hash(std::uint64_t hash) {
  // Exactly 16 characters with no terminator, so the view below is given its size.
  char text[16];
  hex_digits(hash, text);
  put(" h");
  put(std::string_view(text, sizeof text));
}

void ReplayWriter::screen(int width, int height) {
  put(" s");
  put(static_cast<std::int64_t>(width));
  put(",");
  put(static_cast<std::int64_t>(height));
}

void ReplayWriter::event(const InputEvent& event) {
  using Kind = InputEvent::Kind;
  // Each token brings its own leading space, which separates it from the length or token before
  // it. The letters mirror the cases in frame_from.
  switch (event.kind) {
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
      put(event.kind == Kind::Down ? " d" : event.kind == Kind::Move ? " m" : " u");
      put(static_cast<std::int64_t>(event.pointer));
      put(":");
      put(event.point);
      put("@");
      put(event.window);
      return;
    case Kind::Axis:
      put(" a");
      put(event.point);
      return;
    case Kind::Pause:
      put(" p");
      return;
    case Kind::Focus:
      put(event.paused ? " f1" : " f0");
      return;
  }
}

void ReplayWriter::end(std::uint64_t frames, std::uint64_t hash) {
  if (open_line_) put("\n");
  open_line_ = false;
  put("end ");
  put(static_cast<std::int64_t>(frames));
  put(" ");
  put(hash_text(hash));
  put("\n");
  flush();
  // put and flush do not look at what fwrite returns. The stream's error flag stays set once a
  // write has failed, so this one check covers the earlier writes too.
  const bool failed = std::fflush(out_.get()) != 0 || std::ferror(out_.get());
  // Closed before the throw, so the file is released either way.
  out_.reset();
  if (failed) throw ReplayError("cannot write the recording " + path_.string() + ": the disk refused it");
}

}  // namespace fh::app
