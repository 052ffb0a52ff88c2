/*
 * Builds the report page as one string from figures already worked out, reading and writing no
 * file. Small helpers make the cells, header rows and cards; above them one function per part
 * returns a finished piece of markup, and report_html puts the pieces between the page's head and
 * its end. The parts share no state and depend on each other only for their place on the page.
 * Plain text is escaped where it enters the markup, while charts and the helpers' results go in as
 * they are.
 */
#include "app/report_html.h"

#include "app/report_format.h"
#include "app/report_svg.h"

namespace fh::app {
namespace {

// The class names here are those the functions below write, so rename them in both places. The raw
// string ends at the first closing bracket followed directly by a double quote, so the CSS must
// not contain that pair.
constexpr const char* kStyle = R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; background: #f4f2ea; color: #2b2b28;
  font: 15px/1.45 system-ui, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 960px; margin: 0 auto; padding: 28px 24px 40px; }
h1 { font-size: 26px; margin: 0 0 2px; letter-spacing: -0.01em; }
h1 span { color: #3f8f5a; }
h2 { font-size: 17px; margin: 0 0 12px; }
p.source { margin: 0 0 20px; color: #6b6a62; font-size: 13px; overflow-wrap: anywhere; }
code { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 12.5px; }
.cards { display: grid; grid-template-columns: repeat(5, 1fr); gap: 12px; margin-bottom: 18px; }
.card { background: #fff; border-radius: 10px; padding: 12px 14px; box-shadow: 0 1px 2px rgba(0,0,0,.06); }
.card b { display: block; font-size: 24px; line-height: 1.2; }
.card span { color: #6b6a62; font-size: 12.5px; }
section { background: #fff; border-radius: 10px; padding: 18px 20px; margin-bottom: 16px;
  box-shadow: 0 1px 2px rgba(0,0,0,.06); }
table { border-collapse: collapse; width: 100%; font-size: 13.5px; font-variant-numeric: tabular-nums; }
th, td { padding: 5px 10px; text-align: right; border-bottom: 1px solid #ece9df; white-space: nowrap; }
th { font-weight: 600; color: #55544e; border-bottom: 2px solid #dedbd0; }
th.text, td.text { text-align: left; }
tbody tr:nth-child(even) { background: #faf9f5; }
svg.chart { display: block; max-width: 100%; height: auto; margin: 4px 0 14px; }
.key { display: inline-block; width: 10px; height: 10px; border-radius: 2px; margin-right: 5px; }
p.visits { margin: 0 0 10px; }
ul.skipped { margin: 0; padding-left: 20px; font-size: 13px; }
footer { color: #55544e; font-size: 13px; padding: 0 6px; }
footer ol { padding-left: 20px; margin: 6px 0 0; }
footer li { margin-bottom: 4px; }
)";

std::string n(long long value) {
  return std::to_string(value);
}

// Takes plain text and escapes it, so markup passed in would show as literal tags. That is why the
// session id, which needs a code element and a title, is written without this helper.
std::string cell(const std::string& text, bool is_text = false) {
  return std::string(is_text ? "<td class=\"text\">" : "<td>") + html_escaped(text) + "</td>";
}

// Titles of the columns; the first `text_columns` hold text and read from the left.
std::string head_row(const std::vector<std::string>& titles, std::size_t text_columns = 1) {
  std::string row = "<thead><tr>";
  // With 7 titles and text_columns 2, titles 0 and 1 read from the left and the other five from
  // the right. The rows below must pass is_text for the same columns, or headings and values line
  // up on different sides.
  for (std::size_t i = 0; i < titles.size(); ++i)
    row += std::string(i < text_columns ? "<th class=\"text\">" : "<th>") + html_escaped(titles[i]) + "</th>";
  return row + "</tr></thead>\n";
}

// Returns markup, so the result cannot go through head_row, which would escape it. The colour is
// put into the style attribute unescaped and must be one of the colour constants.
std::string keyed(const char* colour, const std::string& title) {
  return "<span class=\"key\" style=\"background:" + std::string(colour) + "\"></span>" + html_escaped(title);
}

std::string card(long long value, const std::string& what) {
  return "<div class=\"card\"><b>" + n(value) + "</b><span>" + html_escaped(what) + "</span></div>\n";
}

// Totals across all levels, purchases and kinds of ad. The style lays the cards out in five
// columns, so a sixth card would wrap onto a second row unless the grid changes too.
std::string cards(const Figures& f) {
  int started = 0, completed = 0, bought = 0, shown = 0;
  for (const LevelFigures& l : f.levels) started += l.started, completed += l.completed;
  for (const PurchaseFigures& p : f.purchases) bought += p.bought;
  for (const AdFigures& a : f.ads) shown += a.shown;
  return "<div class=\"cards\">\n" + card(static_cast<long long>(f.sessions.size()), "sessions") +
         card(started, "levels started") + card(completed, "levels completed") + card(shown, "ads shown") +
         card(bought, "purchases") + "</div>\n";
}

std::string sessions(const Figures& f) {
  std::string s = "<section>\n<h2>Sessions</h2>\n";
  // An empty list still closes its section, so the page stays well formed without a table.
  if (f.sessions.empty()) return s + "<p>The journal holds no session.</p>\n</section>\n";
  s += "<table>\n" +
       head_row({"session", "started", "lines", "missing", "levels started", "completed", "game time"}, 2) +
       "<tbody>\n";
  // The short id is what shows; the full one sits in the title, where pointing at it reveals it.
  // Quotes are escaped as well, so the id cannot end the attribute early.
  for (const SessionFigures& x : f.sessions)
    s += "<tr><td class=\"text\" title=\"" + html_escaped(x.id) + "\"><code>" +
         html_escaped(short_session(x.id)) + "</code></td>" + cell(wall_time_text(x.started), true) +
         cell(n(static_cast<long long>(x.lines))) + cell(n(static_cast<long long>(x.missing))) +
         cell(n(x.levels_started)) + cell(n(x.levels_completed)) + cell(seconds_text(x.game_time)) +
         "</tr>\n";
  return s + "</tbody>\n</table>\n</section>\n";
}

std::string levels(const Figures& f) {
  std::string s = "<section>\n<h2>Level funnel</h2>\n";
  // Returns before either chart is drawn, so from here the chart functions get at least one level,
  // and the time section is left out along with the funnel.
  if (f.levels.empty()) return s + "<p>No level was started.</p>\n</section>\n";
  s += funnel_chart(f.levels);
  // Written out by hand because five of the headings carry a colour key. The eight headings and
  // the eight cells of each row below must keep the same order.
  s += "<table>\n<thead><tr><th class=\"text\">level</th><th>" + keyed(colour::kStarted, "started") +
       "</th><th>" + keyed(colour::kSold, "sold") + "</th><th>" + keyed(colour::kCompleted, "completed") +
       "</th><th>sales</th><th>attempts</th><th>" + keyed(colour::kMedian, "median time") + "</th><th>" +
       keyed(colour::kMax, "longest") + "</th></tr></thead>\n<tbody>\n";
  for (const LevelFigures& l : f.levels)
    s += "<tr>" + cell("Level " + n(l.level), true) + cell(n(l.started)) + cell(n(l.sold)) +
         cell(n(l.completed)) + cell(n(l.sales)) + cell(attempts_text(l.least_attempt, l.most_attempt)) +
         cell(seconds_text(l.median_time)) + cell(seconds_text(l.max_time)) + "</tr>\n";
  s += "</tbody>\n</table>\n</section>\n";
  // The times are in the table above; the chart shows how the levels compare.
  return s + "<section>\n<h2>Time per level</h2>\n" + time_chart(f.levels) + "</section>\n";
}

std::string ads(const Figures& f) {
  std::string s =
      "<section>\n<h2>Ad flow</h2>\n" + ad_chart(f.ads) + "<table>\n" +
      head_row({"type", "requested", "filled", "no fill", "show asked", "shown", "failed", "rewarded"}) +
      "<tbody>\n";
  // The ads are a fixed array with one entry per kind, so a kind that was never requested still
  // gets its row of zeros and no empty case is needed.
  for (const AdFigures& a : f.ads)
    s += "<tr>" + cell(ad_kind_name(a.kind), true) + cell(n(a.requests)) + cell(n(a.filled)) +
         cell(n(a.no_fill)) + cell(n(a.show_asked)) + cell(n(a.shown)) + cell(n(a.failed)) +
         cell(n(a.rewarded)) + "</tr>\n";
  return s + "</tbody>\n</table>\n</section>\n";
}

// Visits are two single counts and go in a sentence; purchases get a row per kind. With no
// purchases the table keeps its headings and has an empty body.
std::string shops(const Figures& f) {
  std::string s = "<section>\n<h2>Shops</h2>\n<p class=\"visits\">Visits: harvester shop " +
                  n(f.harvester_shop_visits) + ", upgrade shop " + n(f.upgrade_shop_visits) +
                  ".</p>\n<table>\n" + head_row({"purchase", "tried", "bought"}) + "<tbody>\n";
  for (const PurchaseFigures& p : f.purchases)
    s += "<tr>" + cell(p.kind, true) + cell(n(p.tried)) + cell(n(p.bought)) + "</tr>\n";
  return s + "</tbody>\n</table>\n</section>\n";
}

std::string skipped_lines(const Journal& read) {
  // Nothing left out means no section at all, not an empty one. The test looks only at the listed
  // lines, since the unlisted counts are what remains beyond those.
  if (read.skipped.empty()) return {};
  std::string s = "<section>\n<h2>Lines left out</h2>\n<ul class=\"skipped\">\n";
  for (const SkippedLine& skipped : read.skipped)
    s += "<li>line " + n(static_cast<long long>(skipped.line)) + ": " + html_escaped(skipped.reason) +
         "</li>\n";
  // One closing item per kind that had more lines than were listed, so 1200 further lines read as
  // "and 1,200 more like it".
  for (const UnlistedSkips& more : read.unlisted)
    s += "<li>" + html_escaped(more.kind) + ": and " + thousands(more.lines) + " more like it</li>\n";
  return s + "</ul>\n</section>\n";
}

// The notes come with the figures as plain sentences; the ordered list numbers them in the order
// they are held.
std::string notes(const Figures& f) {
  std::string s = "<footer>\n<h2>Notes</h2>\n<ol>\n";
  for (const std::string& note : f.notes) s += "<li>" + html_escaped(note) + "</li>\n";
  return s + "</ol>\n</footer>\n";
}

}  // namespace

std::string report_html(const Figures& f, const std::string& source, const Journal& read) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Fieldhop analytics report</title>\n<style>";
  // The style goes in unescaped: browsers do not decode entities inside a style element, so
  // escaping would break the quoted font names.
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<main>\n<h1>Fieldhop <span>analytics report</span></h1>\n";
  page += "<p class=\"source\">From <code>" + html_escaped(source) +
          "</code>: " + n(static_cast<long long>(f.lines_read)) + " lines read, " +
          n(static_cast<long long>(f.lines_skipped)) + " left out.</p>\n";
  // The order of the operands is the order on the page. The calls themselves may run in any order,
  // which is harmless because each only reads its arguments.
  page += cards(f) + sessions(f) + levels(f) + ads(f) + shops(f) + skipped_lines(read) + notes(f);
  page += "</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace fh::app
