#pragma once
// The analytics journal and the analytics services that write to it. Nothing leaves the machine: every
// call the game makes to an outside service is written down, so a run can be checked afterwards.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fh {

class World;

/// One line of the analytics log, as written.
struct AnalyticsRecord {
  /// This run's session id (32 random lower-case hex digits, the same for every line of a World).
  std::string session;
  /// 1, 2, 3... per session.
  std::uint64_t sequence = 0;
  /// world.clock().time() at the call.
  double game_time = 0.0;
  /// UTC, ISO 8601 with milliseconds, e.g. "2026-12-23T17:01:02.345Z".
  std::string wall_time;
  /// "game_analytics", "publisher", "attribution", "social".
  std::string service;
  /// e.g. "design", "ad", "game_start", "level_start".
  std::string event;
  /// The call's arguments: the JSON text of an object, as written ("{}" when none).
  std::string args;
};

/// The journal every service writes to: each call is appended at once as one JSON line to
/// <data dir>/analytics.jsonl (one write per line, so a crash loses nothing written). The file is the
/// journal: in memory the log keeps only running counts, and the records themselves only when asked
/// (keep_records), as tests ask, since a long run would otherwise hold every line it ever wrote. With an
/// empty data dir there is no file and the records are kept in memory, always: they are the only copy.
/// A file that cannot be opened or written is reported once as an error, and from then on the records
/// are kept in memory only. Memory keeps at most kMostRecords records: past that the oldest half goes
/// (dropped()); when some of them were written to no file, the first such drop is logged as a warning,
/// and the session's end logs how many records went unwritten.
/// An existing file is never truncated: every run appends its own session.
///
/// The log writes only to a plain file of its own inside the data dir. Anything else at the journal's
/// path (a symbolic link, which would have it write wherever the link points; a FIFO or device, which a
/// look at its last byte would wait on for ever; a folder; a file with other names, hard links) is
/// moved aside to "analytics.jsonl.foreign-<UTC time>", never deleted, the move is logged with both
/// paths, and a fresh journal is started. The file is opened without following links and checked again
/// once open, so a link put there in between is not followed either.
/// Main thread only, like the rest of the world.
class AnalyticsLog {
 public:
  explicit AnalyticsLog(World& world);
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  /// Journals one call. `args` is the JSON text of the call's arguments, an object; empty text or null
  /// is written as {}, any other value as {"value": args}, and text that is no JSON as
  /// {"value": "<the text>"}, so every line has the same shape.
  void write(std::string_view service, std::string_view event, std::string_view args);

  /// Whether the calls journalled from now on are also kept in memory as records; off unless asked.
  /// Records already kept stay. A log without a file keeps its records whatever is asked.
  void keep_records(bool keep) { keep_records_ = keep; }
  /// The records kept in memory, in order (see keep_records): every call of this session when there is
  /// no file, else those since records were asked for; the latest ones only, once more than
  /// kMostRecords were kept.
  const std::vector<AnalyticsRecord>& records() const { return records_; }
  /// The most records memory holds; some hundred levels' worth.
  static constexpr std::size_t kMostRecords = 10000;
  /// Records memory let go for room: those of the calls before records().front().
  std::uint64_t dropped() const { return dropped_; }

  /// Calls journalled this session, kept or not: the sequence number of the last one.
  std::uint64_t lines() const { return sequence_; }
  /// Calls of one service and event journalled this session, kept or not.
  std::uint64_t count(std::string_view service, std::string_view event) const;

  const std::string& session() const { return session_; }
  /// The log file, or empty when in memory only.
  const std::filesystem::path& file() const { return file_; }

 private:
  struct EventCount {
    std::string service, event;
    std::uint64_t n = 0;
  };
  void open(const std::filesystem::path& data_dir);
  void append(const std::string& line);
  void keep(AnalyticsRecord record);
  void counted(std::string_view service, std::string_view event);

  World& world_;
  std::string session_;
  std::filesystem::path file_;
  // The journal's open file, or -1.
  int out_ = -1;
  bool keep_records_ = false;
  std::vector<AnalyticsRecord> records_;
  std::uint64_t dropped_ = 0;
  // Of those, the ones no file holds either; and the first sequence number written to no file.
  std::uint64_t lost_ = 0;
  std::uint64_t unwritten_from_ = UINT64_MAX;
  std::uint64_t sequence_ = 0;
  // A handful of kinds per run, so a list searched in order beats a map.
  std::vector<EventCount> counts_;
};

enum class GAAdAction { Loaded, Show, FailedShow, RewardReceived };
enum class GAAdType { Interstitial, RewardedVideo };

/// The game analytics service: design events and ad events (service "game_analytics"). Events sent
/// before initialize() are journalled all the same, as the real SDK queues them, with
/// "before_initialize": true in their args.
class GameAnalytics {
 public:
  explicit GameAnalytics(World& world);
  /// Reads its own settings (none needed locally) and starts; journals "initialize". A second call
  /// journals again and is harmless.
  void initialize();
  bool initialized() const { return initialized_; }
  /// Journals "design", args {"name": name}.
  void design_event(std::string_view name);
  /// Journals "ad", args {"action": "loaded"|"show"|"failed_show"|"reward_received",
  /// "ad_type": "interstitial"|"rewarded_video", "sdk": sdk_name, "placement": placement}.
  void ad_event(GAAdAction action, GAAdType type, std::string_view sdk_name, std::string_view placement);
  /// Ad events journalled this session with `action`, of either ad type.
  std::uint64_t ad_events(GAAdAction action) const { return ad_counts_[static_cast<int>(action)]; }

 private:
  AnalyticsLog& log_;
  bool initialized_ = false;
  std::uint64_t ad_counts_[static_cast<int>(GAAdAction::RewardReceived) + 1] = {};
};

/// The publisher's analytics (service "publisher"): game start, level start, level complete. Optional
/// arguments the game leaves out (score, level collections, mission type/name, additional data,
/// reward) are simply absent from args.
class PublisherAnalytics {
 public:
  explicit PublisherAnalytics(World& world);
  /// Journals "game_start", args {}.
  void game_started();
  /// Journals "level_start", args {"level": level, "attempt": attempt}.
  void level_started(int level, int attempt);
  /// Journals "level_complete", args {"level": level, "attempt": attempt}.
  void level_completed(int level, int attempt);

 private:
  AnalyticsLog& log_;
};

}  // namespace fh
