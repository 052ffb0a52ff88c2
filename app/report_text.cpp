/*
 * Prints the figures to a stream as plain text, section by section: a summary line, sessions,
 * levels, ads, shops and notes. Each tabular section turns its figures into rows of ready-made
 * strings and hands them to one table printer, which works out the column widths and aligns the
 * cells. Notes are wrapped as numbered paragraphs instead. A section's column list and its rows
 * are written separately and must keep the same order.
 */
#include "app/report_text.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/report_format.h"

namespace fh::app {
namespace {

struct Column {
  std::string title;
  /// Text reads from the left; numbers line up on the right.
  bool left = false;
};

using Row = std::vector<std::string>;

constexpr const char* kIndent = "  ";
constexpr const char* kGap = "  ";
// Notes are wrapped to this width, as a terminal shows them.
constexpr std::size_t kNoteWidth = 100;

// Works in two passes, since a width is known only after the title and all cells of a column are
// seen. Each row needs at least as many cells as there are columns.
void table(std::ostream& out, const std::vector<Column>& columns, const std::vector<Row>& rows) {
  std::vector<std::size_t> width(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    width[c] = columns[c].title.size();
    for (const Row& row : rows) width[c] = std::max(width[c], row[c].size());
  }
  const auto line = [&](const auto& cell) {
    std::string text = kIndent;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& value = cell(c);
      // The subtraction can't wrap, as the width is the largest size in the column. In a column 7
      // wide, "42" gets five spaces, in front for numbers and behind for text.
      const std::string pad(width[c] - value.size(), ' ');
      if (c > 0) text += kGap;
      text += columns[c].left ? value + pad : pad + value;
    }
    // Drops the padding after the last visible character. For a line of spaces alone the search
    // gives npos, npos + 1 is 0, and the whole line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  };
  line([&](std::size_t c) -> const std::string& { return columns[c].title; });
  for (const Row& row : rows) line([&](std::size_t c) -> const std::string& { return row[c]; });
}

std::string n(long long value) {
  return std::to_string(value);
}

// One note as a numbered paragraph, its words wrapped under its first.
void note(std::ostream& out, std::size_t number, const std::string& text) {
  const std::string head = std::string(kIndent) + n(static_cast<long long>(number)) + ". ";
  // As wide as the number's head: note 7 hangs by 5 spaces, note 12 by 6.
  const std::string hang(head.size(), ' ');
  std::istringstream words(text);
  std::string word, line = head;
  bool first_word = true;
  while (words >> word) {
    // The 1 is the space before the word, so a line may fill all 100 columns. The first word on a
    // line isn't tested, so one too long for any line still goes out whole.
    if (!first_word && line.size() + 1 + word.size() > kNoteWidth) {
      out << line << '\n';
      line = hang;
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
  }
  out << line << '\n';
}

}  // namespace

void write_report_text(const Figures& f, const std::string& source, std::ostream& out) {
  out << "Analytics journal " << source << ": " << f.lines_read << " lines read, " << f.lines_skipped
      << " skipped\n\n";

  out << "Sessions: " << f.sessions.size() << '\n';
  // Without sessions the count above stands alone, with no table of bare titles.
  if (!f.sessions.empty()) {
    std::vector<Row> rows;
    for (const SessionFigures& s : f.sessions)
      rows.push_back({short_session(s.id), wall_time_text(s.started), n(static_cast<long long>(s.lines)),
                      n(static_cast<long long>(s.missing)), n(s.levels_started), n(s.levels_completed),
                      seconds_text(s.game_time)});
    table(out,
          {{"session", true},
           {"started", true},
           {"lines"},
           {"missing"},
           {"levels started"},
           {"completed"},
           {"game time"}},
          rows);
  }

  out << "\nLevels\n";
  if (f.levels.empty()) {
    out << kIndent << "no level was started\n";
  } else {
    std::vector<Row> rows;
    for (const LevelFigures& l : f.levels)
      rows.push_back({n(l.level), n(l.started), n(l.sold), n(l.completed), n(l.sales),
                      seconds_text(l.median_time), seconds_text(l.max_time),
                      attempts_text(l.least_attempt, l.most_attempt)});
    table(out,
          {{"level"},
           {"started"},
           {"sold"},
           {"completed"},
           {"sales"},
           {"median time"},
           {"longest"},
           {"attempts"}},
          rows);
  }

  out << "\nAds\n";
  std::vector<Row> ad_rows;
  for (const AdFigures& a : f.ads)
    ad_rows.push_back({ad_kind_name(a.kind), n(a.requests), n(a.filled), n(a.no_fill), n(a.show_asked),
                       n(a.shown), n(a.failed), n(a.rewarded)});
  table(out,
        {{"type", true},
         {"requests"},
         {"filled"},
         {"no fill"},
         {"show asked"},
         {"shown"},
         {"failed"},
         {"rewarded"}},
        ad_rows);

  out << "\nShops (visits: harvester shop " << f.harvester_shop_visits << ", upgrade shop "
      << f.upgrade_shop_visits << ")\n";
  std::vector<Row> purchase_rows;
  for (const PurchaseFigures& p : f.purchases) purchase_rows.push_back({p.kind, n(p.tried), n(p.bought)});
  // With no purchases this still prints the column titles.
  table(out, {{"purchase", true}, {"tried"}, {"bought"}}, purchase_rows);

  out << "\nNotes\n";
  for (std::size_t i = 0; i < f.notes.size(); ++i) note(out, i + 1, f.notes[i]);
}

}  // namespace fh::app
