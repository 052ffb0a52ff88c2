#include "platform/analytics.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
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

// True when the file exists, is not empty and its last byte is not a newline: a run that died in the
// middle of a line. The next line must not be glued onto it.
bool ends_mid_line(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return false;
  in.seekg(-1, std::ios::end);
  return in.get() != '\n';
}

}  // namespace

AnalyticsLog::AnalyticsLog(World& world) : world_(world), session_(new_session_id()) {
  if (!world.data_dir().empty()) open(world.data_dir());
}

AnalyticsLog::~AnalyticsLog() = default;

void AnalyticsLog::open(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / kLogName;
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be opened
  std::filesystem::create_directories(data_dir, ignored);
  const bool repair = ends_mid_line(file);
  // Append only: earlier sessions in the file are kept.
  out_.reset(std::fopen(file.string().c_str(), "ab"));
  if (!out_) {
    log::error("analytics: cannot open " + file.string() + " (" + std::strerror(errno) +
               "); keeping the analytics records in memory only");
    return;
  }
  // Unbuffered: each line goes to the file in one write, whole, the moment it is made.
  std::setvbuf(out_.get(), nullptr, _IONBF, 0);
  file_ = file;
  if (repair) append("\n");
}

void AnalyticsLog::append(const std::string& line) {
  if (!out_) return;
  if (std::fwrite(line.data(), 1, line.size(), out_.get()) == line.size() && std::fflush(out_.get()) == 0)
    return;
  log::error("analytics: cannot write " + file_.string() + " (" + std::strerror(errno) +
             "); keeping the analytics records in memory only from now on");
  out_.reset();
  file_.clear();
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

  if (out_) {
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
  if (keep_records_ || !out_) records_.push_back(std::move(record));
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
