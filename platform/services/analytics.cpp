#include "platform/analytics.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <system_error>

#include "journal.h"
#include "platform/log.h"
#include "platform/world.h"

namespace fh {
namespace {

constexpr const char* kLogName = "analytics.jsonl";

// 128 bits, so sessions from many runs and machines do not collide. Not the world's random source: that
// one is seeded for repeatable runs and must not be drawn from behind the game's back.
std::string new_session_id() {
  std::random_device device;
  const auto draw = [&device] { return std::uint64_t{device()} << 32 | device(); };
  // The clock goes in too, in case the device is a fixed sequence (some platforms' are).
  const auto clock = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  return fmt::format("{:016x}{:016x}", draw() ^ clock, draw());
}

std::string utc_now() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto seconds = time_point_cast<std::chrono::seconds>(now);
  const auto millis = (now - seconds).count();
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03d}Z", fmt::gmtime(system_clock::to_time_t(seconds)), millis);
}

namespace fs = std::filesystem;

std::string system_error_text(int error) {
  return std::strerror(error);
}

// What is at `file`, in words, when it is not a plain file the journal may append to; empty when it is
// one, or when nothing is there.
std::string foreign_kind(const fs::path& file, const struct stat& status) {
  if (S_ISLNK(status.st_mode)) {
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(file, unreadable);
    return "a symbolic link" + (unreadable ? std::string() : " to " + target.string());
  }
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (!S_ISREG(status.st_mode)) return "not a plain file";
  // Appending to one name of a file with others would write where those others are.
  if (status.st_nlink == 2) return "a file with another name";
  if (status.st_nlink > 2) return "a file with " + std::to_string(status.st_nlink - 1) + " other names";
  return {};
}

// "<file>.foreign-20270104T071500Z", with a counter after it when that is taken too.
fs::path foreign_name(const fs::path& file) {
  const std::string base =
      fmt::format("{}.foreign-{:%Y%m%dT%H%M%SZ}", file.string(), fmt::gmtime(std::time(nullptr)));
  std::string name = base;
  std::error_code error;
  for (int counter = 2; fs::exists(fs::symlink_status(name, error)); ++counter)
    name = fmt::format("{}-{}", base, counter);
  return name;
}

// Renames what is at `file` out of the journal's way, never deletes it; false (logged) when it cannot.
bool move_aside(const fs::path& file, const std::string& kind) {
  const fs::path target = foreign_name(file);
  std::error_code error;
  fs::rename(file, target, error);
  if (error) {
    log::error("analytics: " + file.string() + " is " + kind +
               ", not the journal's own file, and could not be moved aside to " + target.string() + " (" +
               error.message() + "); keeping the analytics records in memory only");
    return false;
  }
  log::warning("analytics: " + file.string() + " was " + kind + ", not the journal's own file; moved it to " +
               target.string() + " and started a fresh journal");
  return true;
}

// Whether the file's last byte is not a newline: a run that died in the middle of a line. The next line
// must not be glued onto it. Reads that one byte only.
bool ends_mid_line(int file, const struct stat& status) {
  if (status.st_size <= 0) return false;
  char last = '\n';
  return ::pread(file, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

}  // namespace

AnalyticsLog::AnalyticsLog(World& world) : world_(world), session_(new_session_id()) {
  if (!world.data_dir().empty()) open(world.data_dir());
}

AnalyticsLog::~AnalyticsLog() {
  if (out_ >= 0) ::close(out_);
  if (lost_ > 0)
    log::warning(
        fmt::format("analytics: {} of this session's {} records were written nowhere: the journal "
                    "had no file for them, and memory keeps only the latest {}",
                    lost_, sequence_, kMostRecords));
}

void AnalyticsLog::open(const fs::path& data_dir) {
  const fs::path file = data_dir / kLogName;
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be opened
  fs::create_directories(data_dir, ignored);
  const auto cannot_open = [&file](const std::string& why) {
    log::error("analytics: cannot open " + file.string() + " (" + why +
               "); keeping the analytics records in memory only");
  };

  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0) {
    const std::string kind = foreign_kind(file, status);
    if (!kind.empty() && !move_aside(file, kind)) return;
  }
  // Append only: earlier sessions in the file are kept. No link is followed, and a FIFO put here in the
  // meantime does not hold the open up.
  const int out = ::open(file.c_str(),
                         O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (out < 0) {
    cannot_open(system_error_text(errno));
    return;
  }
  if (::fstat(out, &status) != 0 || !foreign_kind(file, status).empty()) {
    ::close(out);
    cannot_open("something other than a plain file took its place as it was opened");
    return;
  }
  out_ = out;
  file_ = file;
  if (ends_mid_line(out_, status)) append("\n");
}

void AnalyticsLog::append(const std::string& line) {
  if (out_ < 0) return;
  // One write per line, so that a line goes to the file whole; a write cut short goes on with the rest.
  std::size_t done = 0;
  while (done < line.size()) {
    const ::ssize_t wrote = ::write(out_, line.data() + done, line.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      log::error("analytics: cannot write " + file_.string() + " (" +
                 system_error_text(wrote < 0 ? errno : ENOSPC) +
                 "); keeping the analytics records in memory only from now on");
      ::close(out_);
      out_ = -1;
      file_.clear();
      return;
    }
  }
}

void AnalyticsLog::keep(AnalyticsRecord record) {
  if (records_.size() >= kMostRecords) {
    // The oldest half at once, so that a long run pays for the move once per so many records.
    const std::size_t gone = kMostRecords / 2;
    // Records made while the journal had a file are there too; the others memory held alone.
    std::uint64_t unwritten = 0;
    for (std::size_t i = 0; i < gone; ++i) unwritten += records_[i].sequence >= unwritten_from_;
    if (unwritten > 0 && lost_ == 0)
      log::warning(
          fmt::format("analytics: memory keeps only the latest {} records; letting go of this "
                      "session's records up to {}, which no file holds, and more as more come",
                      kMostRecords, records_[gone - 1].sequence));
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(gone));
    dropped_ += gone;
    lost_ += unwritten;
  }
  records_.push_back(std::move(record));
}

void AnalyticsLog::write(std::string_view service, std::string_view event, std::string_view args_text) {
  Json args = Json::parse(args_text, nullptr, false);
  if (args.is_discarded()) args = args_text.empty() ? Json::object() : Json{{"value", args_text}};
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) args = Json{{"value", std::move(args)}};

  AnalyticsRecord record;
  record.session = session_;
  record.sequence = ++sequence_;
  record.game_time = world_.clock().time();
  record.wall_time = utc_now();
  record.service = service;
  record.event = event;
  record.args = json_text(args);
  counted(service, event);

  if (out_ >= 0) {
    Json line;
    line["session"] = record.session;
    line["sequence"] = record.sequence;
    line["game_time"] = record.game_time;
    line["wall_time"] = record.wall_time;
    line["service"] = record.service;
    line["event"] = record.event;
    line["args"] = std::move(args);
    append(json_text(line) + '\n');
  }
  // Without a file (never opened, or lost just now) memory holds the only copy.
  if (out_ < 0 && unwritten_from_ > record.sequence) unwritten_from_ = record.sequence;
  if (keep_records_ || out_ < 0) keep(std::move(record));
}

void AnalyticsLog::counted(std::string_view service, std::string_view event) {
  for (EventCount& c : counts_)
    if (c.service == service && c.event == event) {
      ++c.n;
      return;
    }
  counts_.push_back({std::string(service), std::string(event), 1});
}

std::uint64_t AnalyticsLog::count(std::string_view service, std::string_view event) const {
  for (const EventCount& c : counts_)
    if (c.service == service && c.event == event) return c.n;
  return 0;
}

// --- Game analytics -----------------------------------------------------------------------------------

namespace {

constexpr const char* kAdActions[] = {"loaded", "show", "failed_show", "reward_received"};
constexpr const char* kAdTypes[] = {"interstitial", "rewarded_video"};

}  // namespace

GameAnalytics::GameAnalytics(World& world) : log_(world.service<AnalyticsLog>()) {}

void GameAnalytics::initialize() {
  initialized_ = true;
  journal(log_, "game_analytics", "initialize", Json::object());
}

namespace {

void send(AnalyticsLog& log, bool initialized, std::string_view event, Json args) {
  if (!initialized) args["before_initialize"] = true;
  journal(log, "game_analytics", event, args);
}

}  // namespace

void GameAnalytics::design_event(std::string_view name) {
  Json args;
  args["name"] = name;
  send(log_, initialized_, "design", std::move(args));
}

void GameAnalytics::ad_event(GAAdAction action, GAAdType type, std::string_view sdk_name,
                             std::string_view placement) {
  Json args;
  args["action"] = kAdActions[static_cast<int>(action)];
  args["ad_type"] = kAdTypes[static_cast<int>(type)];
  args["sdk"] = sdk_name;
  args["placement"] = placement;
  ++ad_counts_[static_cast<int>(action)];
  send(log_, initialized_, "ad", std::move(args));
}

// --- Publisher analytics ------------------------------------------------------------------------------

namespace {

Json level_args(int level, int attempt) {
  Json args;
  args["level"] = level;
  args["attempt"] = attempt;
  return args;
}

}  // namespace

PublisherAnalytics::PublisherAnalytics(World& world) : log_(world.service<AnalyticsLog>()) {}

void PublisherAnalytics::game_started() {
  journal(log_, "publisher", "game_start", Json::object());
}

void PublisherAnalytics::level_started(int level, int attempt) {
  journal(log_, "publisher", "level_start", level_args(level, attempt));
}

void PublisherAnalytics::level_completed(int level, int attempt) {
  journal(log_, "publisher", "level_complete", level_args(level, attempt));
}

}  // namespace fh
