#pragma once
// The player's funnel as the analytics journal tells it: sessions, levels started, sold in and
// completed, the ads' flow and the shops' sales. Only what the journal's events say; what they cannot
// tell is left out and said so in the notes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/journal_reader.h"

namespace fh::app {

/// One run of the game.
struct SessionFigures {
  std::string id;
  /// Wall time of its first line (the lowest sequence number read), as written.
  std::string started;
  /// Its lines that were read.
  std::size_t lines = 0;
  /// Sequence numbers below its last one that no line read carries: lines torn, skipped or lost.
  std::uint64_t missing = 0;
  int levels_started = 0;
  int levels_completed = 0;
  /// Seconds of game time at its last line.
  double game_time = 0.0;
};

/// One level number, over every session.
struct LevelFigures {
  int level = 0;
  /// Times the level was started: each start is one play of it.
  int started = 0;
  /// Plays in which a sale was made in this level.
  int sold = 0;
  /// Times it was completed.
  int completed = 0;
  /// Sales made in it, over all its plays.
  int sales = 0;
  /// Seconds of game time from start to completion, over the completed plays whose start was read, in
  /// the order of the sessions.
  std::vector<double> times;
  std::optional<double> median_time, max_time;
  /// The attempt numbers it was completed on, least and most (the game counts attempts per profile).
  std::optional<int> least_attempt, most_attempt;
};

enum class AdKind { Interstitial, Rewarded };
inline constexpr std::size_t kAdKinds = 2;

struct AdFigures {
  AdKind kind = AdKind::Interstitial;
  /// Loads the game asked the ad network for.
  int requests = 0;
  /// Loads that came back with an ad, and those that came back with none.
  int filled = 0;
  int no_fill = 0;
  /// Times the game asked to show one, loaded or not.
  int show_asked = 0;
  /// Ads that opened on screen, ads that failed to, and rewards granted for one watched to the end.
  int shown = 0;
  int failed = 0;
  int rewarded = 0;
};

/// "interstitial", "rewarded video".
const char* ad_kind_name(AdKind kind);

struct PurchaseFigures {
  /// "speed upgrade", "spike upgrade", "harvester 2" (by its place in the shop's catalogue).
  std::string kind;
  /// Presses of its buy button, bought or refused for want of coins.
  int tried = 0;
  int bought = 0;
};

struct Figures {
  std::size_t lines_read = 0;
  std::size_t lines_skipped = 0;
  /// In the order they started.
  std::vector<SessionFigures> sessions;
  /// By level number.
  std::vector<LevelFigures> levels;
  std::array<AdFigures, kAdKinds> ads{};
  int harvester_shop_visits = 0;
  int upgrade_shop_visits = 0;
  /// Speed upgrade, spike upgrade, then each harvester tried by catalogue place.
  std::vector<PurchaseFigures> purchases;
  /// What the figures mean where that is not plain, and what the journal cannot tell.
  std::vector<std::string> notes;
};

/// The figures worked out line by line as the journal is read: what is counted is counted at once, and
/// only a few numbers of each level start, completion and sale wait for their session's order, so a
/// journal costs memory by its plays, not by its lines.
class Funnel {
 public:
  Funnel();
  ~Funnel();
  Funnel(const Funnel&) = delete;
  Funnel& operator=(const Funnel&) = delete;

  void add(const JournalEntry& entry);
  /// The figures of every entry added; `read` is what reading the journal met (its lines, those left out).
  Figures figures(const Journal& read);

 private:
  class Tally;
  std::unique_ptr<Tally> tally_;
};

/// Reads `in` (read_journal, lines of at most `longest_line` bytes) and works out its figures; what
/// reading met goes to `read`.
Figures work_out_figures(std::istream& in, Journal& read, std::size_t longest_line = kLongestJournalLine);

/// The middle value (the mean of the two middle ones for an even count); none for no values.
std::optional<double> median(std::vector<double> values);

}  // namespace fh::app
