#include "app/funnel.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "app/report_format.h"
#include "game/services/analytics_events.h"

namespace fh::app {
namespace {

namespace events = game::events;

// The first run of digits in `name` as a number, or -1: the level or catalogue place of a numbered
// design event. The caller checks the whole name against the game's own spelling of it.
int number_in(std::string_view name) {
  const auto first = name.find_first_of("0123456789");
  if (first == std::string_view::npos) return -1;
  int value = -1;
  // Reading stops at the first character that is not a digit, so "a12b3" gives 12. A number too
  // large for an int sets an error and gives -1 as well.
  const auto [end, error] = std::from_chars(name.data() + first, name.data() + name.size(), value);
  return error == std::errc{} ? value : -1;
}

std::string lines_text(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// A play of one level: from its start to the session's next start.
struct Play {
  int level = 0;
  double started_at = 0.0;
  bool sold = false;
  bool completed = false;
};

// What a play needs of a line, kept until its session can be told in order: a level's start, its
// completion or a sale in it. A few numbers, not the line.
struct PlayEvent {
  enum Kind : std::uint8_t { Start, Complete, Sale };
  std::uint64_t sequence = 0;
  double game_time = 0.0;
  int level = 0;
  int attempt = 0;
  Kind kind = Start;
};

// One session as read so far.
struct SessionRead {
  std::string id;
  std::size_t lines = 0;
  // The lowest sequence number read, and its line's wall time: when the session started.
  std::uint64_t first = 0;
  std::string started;
  // The highest, and its line's game time.
  std::uint64_t last = 0;
  double game_time = 0.0;
  std::vector<PlayEvent> plays;
};

}  // namespace

// Everything that can be counted the moment a line is read is counted then; the plays wait for their
// session's order.
class Funnel::Tally {
 public:
  void add(const JournalEntry& line);
  Figures figures(const Journal& journal);

 private:
  void session(SessionRead& read);
  void design(const std::string& name);
  void ad(const nlohmann::json& args);
  void level_start(const PlayEvent& line, SessionFigures& session);
  void level_complete(const PlayEvent& line, SessionFigures& session);
  LevelFigures& level(int number) {
    LevelFigures& figures = levels_[number];
    figures.level = number;
    return figures;
  }
  AdFigures& ads(AdKind kind) { return ads_[static_cast<std::size_t>(kind)]; }
  PurchaseFigures& harvester(int place) {
    PurchaseFigures& figures = harvesters_[place];
    figures.kind = "harvester " + std::to_string(place);
    return figures;
  }

  std::unordered_map<std::string, SessionRead> read_;
  std::optional<Play> play_;
  std::vector<SessionFigures> sessions_;
  // Per session told, in the same order: the level its first start named, and the play it ended in.
  struct Ends {
    std::optional<int> first_start;
    std::optional<Play> last_play;
  };
  std::vector<Ends> ends_;
  void untold_completions();
  std::vector<std::string> untold_;
  std::map<int, LevelFigures> levels_;
  std::array<AdFigures, kAdKinds> ads_{AdFigures{AdKind::Interstitial}, AdFigures{AdKind::Rewarded}};
  PurchaseFigures speed_{"speed upgrade"}, spike_{"spike upgrade"};
  std::map<int, PurchaseFigures> harvesters_;
  int harvester_shop_visits_ = 0, upgrade_shop_visits_ = 0;
  int completions_unmatched_ = 0, sales_unmatched_ = 0;
};

void Funnel::Tally::add(const JournalEntry& line) {
  SessionRead& s = read_[line.session];
  if (s.lines++ == 0) s.id = line.session;
  if (s.lines == 1 || line.sequence < s.first) {
    s.first = line.sequence;
    s.started = line.wall_time;
  }
  if (s.lines == 1 || line.sequence > s.last) {
    s.last = line.sequence;
    s.game_time = line.game_time;
  }
  if (line.service == "publisher" && (line.event == "level_start" || line.event == "level_complete")) {
    s.plays.push_back({line.sequence, line.game_time, line.args["level"].get<int>(),
                       line.args["attempt"].get<int>(),
                       line.event == "level_start" ? PlayEvent::Start : PlayEvent::Complete});
  } else if (line.service == "game_analytics" && line.event == "design") {
    const std::string& name = line.args["name"].get_ref<const std::string&>();
    const int n = number_in(name);
    if (n >= 1 && name == events::LevelSell(n)) {
      ++level(n).sales;
      s.plays.push_back({line.sequence, line.game_time, n, 0, PlayEvent::Sale});
    } else {
      design(name);
    }
  } else if (line.service == "game_analytics" && line.event == "ad") {
    ad(line.args);
  }
}

void Funnel::Tally::session(SessionRead& read) {
  SessionFigures session;
  session.id = read.id;
  session.started = read.started;
  session.lines = read.lines;
  session.missing = read.last - read.lines;
  session.game_time = read.game_time;
  std::sort(read.plays.begin(), read.plays.end(),
            [](const PlayEvent& a, const PlayEvent& b) { return a.sequence < b.sequence; });
  play_.reset();
  Ends ends;
  for (const PlayEvent& line : read.plays) {
    if (line.kind == PlayEvent::Start && !ends.first_start) ends.first_start = line.level;
    if (line.kind == PlayEvent::Start) {
      level_start(line, session);
    } else if (line.kind == PlayEvent::Complete) {
      level_complete(line, session);
    } else if (play_ && play_->level == line.level) {
      if (!play_->sold) ++level(line.level).sold;
      play_->sold = true;
    } else {
      ++sales_unmatched_;
    }
  }
  ends.last_play = play_;
  ends_.push_back(ends);
  sessions_.push_back(std::move(session));
}

// A completion is journalled just after its checkpoint is saved, so a run killed in that instant keeps
// the completed level in its profile but leaves no line of it. The next run that starts a level tells:
// it starts at the one after. Such a completion is counted, without a time or an attempt, and named in
// the notes.
void Funnel::Tally::untold_completions() {
  for (std::size_t i = 0; i < ends_.size(); ++i) {
    const std::optional<Play>& play = ends_[i].last_play;
    if (!play || play->completed) continue;
    std::size_t next = i + 1;
    while (next < ends_.size() && !ends_[next].first_start) ++next;
    if (next == ends_.size() || *ends_[next].first_start != play->level + 1) continue;
    ++level(play->level).completed;
    ++sessions_[i].levels_completed;
    untold_.push_back("level " + std::to_string(play->level) + " in session " +
                      short_session(sessions_[i].id));
  }
}

void Funnel::Tally::level_start(const PlayEvent& line, SessionFigures& session) {
  const int n = line.level;
  ++level(n).started;
  ++session.levels_started;
  play_ = Play{n, line.game_time};
}

void Funnel::Tally::level_complete(const PlayEvent& line, SessionFigures& session) {
  const int n = line.level;
  const int attempt = line.attempt;
  LevelFigures& figures = level(n);
  ++figures.completed;
  ++session.levels_completed;
  figures.least_attempt = std::min(figures.least_attempt.value_or(attempt), attempt);
  figures.most_attempt = std::max(figures.most_attempt.value_or(attempt), attempt);
  if (play_ && play_->level == n && !play_->completed) {
    figures.times.push_back(line.game_time - play_->started_at);
    play_->completed = true;
  } else {
    ++completions_unmatched_;
  }
}

void Funnel::Tally::design(const std::string& name) {
  if (name == events::InterstitialRequest)
    ++ads(AdKind::Interstitial).requests;
  else if (name == events::RewardedRequest)
    ++ads(AdKind::Rewarded).requests;
  else if (name == events::InterstitialNoInventory)
    ++ads(AdKind::Interstitial).no_fill;
  else if (name == events::RewardedNoInventory)
    ++ads(AdKind::Rewarded).no_fill;
  else if (name == events::InterstitialShow)
    ++ads(AdKind::Interstitial).show_asked;
  else if (name == events::RewardedShow)
    ++ads(AdKind::Rewarded).show_asked;
  else if (name == events::ShopMenuEntered)
    ++harvester_shop_visits_;
  else if (name == events::UpgradeMenuEntered)
    ++upgrade_shop_visits_;
  else if (name == events::SpeedUpgradeClick)
    ++speed_.tried;
  else if (name == events::SpeedUpgradeClaim)
    ++speed_.bought;
  else if (name == events::SpikeUpgradeClick)
    ++spike_.tried;
  else if (name == events::SpikeUpgradeClaimed)
    ++spike_.bought;
  else if (const int i = number_in(name); i >= 0 && name == events::HarvesterClick(i))
    ++harvester(i).tried;
  else if (i >= 0 && name == events::HarvesterClaimed(i))
    ++harvester(i).bought;
}

// The ad network's own reports; the journal checked their action and type on reading.
void Funnel::Tally::ad(const nlohmann::json& args) {
  const std::string& action = args["action"].get_ref<const std::string&>();
  AdFigures& figures =
      ads(args["ad_type"].get_ref<const std::string&>() == "interstitial" ? AdKind::Interstitial
                                                                          : AdKind::Rewarded);
  if (action == "loaded")
    ++figures.filled;
  else if (action == "show")
    ++figures.shown;
  else if (action == "failed_show")
    ++figures.failed;
  else if (action == "reward_received")
    ++figures.rewarded;
}

Figures Funnel::Tally::figures(const Journal& journal) {
  // A data dir's journal holds one session after another, or interleaved if two runs shared it; each is
  // told in its own order, the sessions in the order they started, so that the figures (and the order
  // of a level's times) are the same on every reading.
  std::vector<SessionRead*> sessions;
  for (auto& [id, read] : read_) sessions.push_back(&read);
  std::sort(sessions.begin(), sessions.end(), [](const SessionRead* a, const SessionRead* b) {
    return a->started != b->started ? a->started < b->started : a->id < b->id;
  });
  for (SessionRead* read : sessions) session(*read);
  untold_completions();

  Figures f;
  f.lines_read = journal.lines;
  f.lines_skipped = journal.skipped_lines;
  f.sessions = std::move(sessions_);
  for (auto& [number, level] : levels_) {
    level.median_time = median(level.times);
    if (!level.times.empty()) level.max_time = *std::max_element(level.times.begin(), level.times.end());
    f.levels.push_back(std::move(level));
  }
  f.ads = ads_;
  f.harvester_shop_visits = harvester_shop_visits_;
  f.upgrade_shop_visits = upgrade_shop_visits_;
  f.purchases = {speed_, spike_};
  for (auto& [place, purchase] : harvesters_) f.purchases.push_back(std::move(purchase));

  auto& notes = f.notes;
  if (f.lines_skipped > 0)
    notes.push_back(lines_text(f.lines_skipped) + " of the journal's " + std::to_string(f.lines_read) +
                    " could not be read as the game's and are left out; each is named with the reason.");
  for (const SessionFigures& s : f.sessions)
    if (s.missing > 0)
      notes.push_back("Session " + short_session(s.id) + " lacks " + lines_text(s.missing) +
                      " (sequence numbers no line read carries): its figures may fall short.");
  if (completions_unmatched_ > 0)
    notes.push_back("Completions with no start of their level before them in their session: " +
                    std::to_string(completions_unmatched_) +
                    ". They count as completed, but their time is "
                    "not known.");
  if (!untold_.empty()) {
    std::string levels;
    for (const std::string& level : untold_) levels += (levels.empty() ? "" : ", ") + level;
    notes.push_back("Completions no line tells, counted because the next run started at the level after: " +
                    std::to_string(untold_.size()) + " (" + levels +
                    "). A run killed just after saving a completion, before journalling it, leaves one.");
  }
  if (sales_unmatched_ > 0)
    notes.push_back(
        "Sales naming a level that was not being played at the time: " + std::to_string(sales_unmatched_) +
        ". They count in that level's sales but mark no play of it as sold.");
  notes.push_back(
      "A play runs from a level's start to the next start in its session. It counts as sold when a sale "
      "naming its level is made in it, and its time is the game time from its start to its completion.");
  notes.push_back(
      "Attempts are the game's own count for the profile, as sent with each completion; earlier attempts "
      "may lie before this journal began.");
  notes.push_back(
      "Ad requests count every time the game asked for a load; it asks again when it finds none loaded, "
      "also while a load is on its way, so requests can outnumber fills and no-fills together. \"Show "
      "asked\" counts every time the game wanted to show an ad, loaded or not; \"shown\" the ads that "
      "opened.");
  notes.push_back(
      "Coins spent are not shown: the journal says what was bought, never its price nor the balance.");
  notes.push_back("Harvesters are named by their place in the shop's catalogue, as the journal names them.");
  notes.push_back(
      "A session's game time is the game time of its last line; anything after it wrote nothing.");
  return f;
}

// Wording for readers; the journal itself spells the second kind "rewarded_video".
const char* ad_kind_name(AdKind kind) {
  return kind == AdKind::Interstitial ? "interstitial" : "rewarded video";
}

// Takes a copy because finding the middle reorders the values, and a level's times must keep their
// session order.
std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // nth_element leaves nothing larger before the middle, so the lower middle value is the largest
  // of the first half. For 4, 1, 3, 2 the upper is 3, the lower 2 and the median 2.5.
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2.0;
}

Funnel::Funnel() : tally_(std::make_unique<Tally>()) {}
Funnel::~Funnel() = default;

void Funnel::add(const JournalEntry& entry) {
  tally_->add(entry);
}

Figures Funnel::figures(const Journal& read) {
  return tally_->figures(read);
}

Figures work_out_figures(std::istream& in, Journal& read, std::size_t longest_line) {
  Funnel funnel;
  read = read_journal(
      in, [&funnel](JournalEntry&& entry) { funnel.add(entry); }, longest_line);
  return funnel.figures(read);
}

}  // namespace fh::app
