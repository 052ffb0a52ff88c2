/*
 * Draws the report's figures as three SVG strings: counts per level, times per level and the flow
 * of ads. The charts share one order of work: derive the height from the number of rows, open an
 * Svg with it, build a Scale from the largest value, then draw downwards with a running y and
 * finish with done(). Svg appends to one string, so later shapes paint over earlier ones and
 * gridlines must go in before bars.
 */
#include "app/report_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/report_format.h"

namespace fh::app {
namespace {

// Every chart is this wide in its own units and scales down with the page.
constexpr double kWidth = 860.0;
// Level labels sit right-aligned before the bars, and the bars leave room after them for their values.
constexpr double kLabelEnd = 76.0;
constexpr double kBarsStart = 84.0;
// Bars end at 744 of the 860 units at most, which leaves 116 for the count after the longest one.
constexpr double kBarsWidth = 660.0;
constexpr double kAxisTop = 40.0;
constexpr int kTicks = 4;

std::string num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// A round step (1, 2 or 5 times a power of ten) that cuts 0..most into about kTicks parts; counts
// step by whole numbers.
double nice_step(double most, bool whole) {
  const double rough = most / kTicks;
  // Small counts would otherwise get fractional steps. Past this line power is at least 1, so the
  // step is whole.
  if (whole && rough <= 1.0) return 1.0;
  // For a largest count of 130, rough is 32.5 and power is 10, so the step is 50. For 37, rough is
  // 9.25 and even 5 falls short, so the last line gives 10.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= rough) return m * power;
  return 10.0 * power;
}

// Values 0..most onto the bars' span; `most` is raised to a whole number of steps, so the last gridline
// closes the scale.
struct Scale {
  double x0, width, most, step;
  Scale(double x0_, double width_, double largest, bool whole) : x0(x0_), width(width_) {
    // The floor of 1 keeps log10 and the divisions away from zero when every figure is 0. step
    // comes first because most is rounded up to it: 37 becomes 40, 130 becomes 150.
    step = nice_step(std::max(largest, 1.0), whole);
    most = std::ceil(std::max(largest, 1.0) / step) * step;
  }
  // A position on the chart, offset by x0. length() leaves the offset out, which is what a bar's
  // width needs.
  double x(double value) const { return x0 + width * value / most; }
  double length(double value) const { return width * value / most; }
};

// Collects one chart's markup. Labels and words are escaped; colours, anchors and weights go in as
// given, so they must be plain attribute text.
class Svg {
 public:
  Svg(double height, const std::string& label) {
    out_ = "<svg class=\"chart\" viewBox=\"0 0 " + num(kWidth) + ' ' + num(height) + "\" width=\"" +
           num(kWidth) + "\" height=\"" + num(height) + "\" role=\"img\" aria-label=\"" +
           html_escaped(label) +
           "\" font-family=\"system-ui, 'Segoe UI', Roboto, 'DejaVu Sans', sans-serif\" font-size=\"11\">\n";
  }
  void rect(double x, double y, double w, double h, const char* fill) {
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(w, 0.0)) +
            "\" height=\"" + num(h) + "\" fill=\"" + fill + "\"/>\n";
  }
  void line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1.0) {
    out_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
            "\" stroke=\"" + stroke + "\" stroke-width=\"" + num(width) + "\"/>\n";
  }
  void text(double x, double y, const std::string& words, const char* anchor = "start",
            const char* fill = colour::kInk, const char* weight = nullptr) {
    out_ +=
        "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\" fill=\"" + fill + '"';
    if (weight) out_ += std::string(" font-weight=\"") + weight + '"';
    out_ += '>' + html_escaped(words) + "</text>\n";
  }
  // Vertical gridlines with their values above, from `top` to `bottom`.
  void grid(const Scale& scale, double top, double bottom, const std::string& unit = "") {
    // The half step of slack keeps the closing gridline, at scale.most, even if repeated adding
    // leaves v slightly above it.
    for (double v = 0.0; v <= scale.most + scale.step / 2; v += scale.step) {
      line(scale.x(v), top, scale.x(v), bottom, colour::kGrid);
      text(scale.x(v), top - 4, num(v) + unit, "middle", "#77766f");
    }
  }
  void legend(double x, double y, const std::vector<std::pair<const char*, std::string>>& keys) {
    for (const auto& [fill, name] : keys) {
      rect(x, y - 9, 10, 10, fill);
      text(x + 14, y, name);
      // The name's width is estimated at 6.5 units a character: "started" advances x by 24 + 45.5
      // + 14 = 83.5, so a key after one at 84 starts at 167.5.
      x += 24 + 6.5 * static_cast<double>(name.size()) + 14;
    }
  }
  // Gives the collected string away, so it must be the last call on a chart.
  std::string done() { return std::move(out_) + "</svg>\n"; }

 private:
  std::string out_;
};

}  // namespace

std::string funnel_chart(const std::vector<LevelFigures>& levels) {
  constexpr double kBar = 9.0, kBarGap = 2.0, kGroupGap = 12.0, kTop = 48.0;
  constexpr double kGroup = 3 * kBar + 2 * kBarGap;
  // Each level takes 43 units, a group of 31 and a gap of 12, so two levels make 48 + 86 + 4 =
  // 138.
  const double height = kTop + static_cast<double>(levels.size()) * (kGroup + kGroupGap) + 4;
  Svg svg(height, "Level funnel: starts, plays with a sale and completions per level");
  svg.legend(kBarsStart, 14,
             {{colour::kStarted, "started"}, {colour::kSold, "sold"}, {colour::kCompleted, "completed"}});
  double largest = 0.0;
  for (const LevelFigures& l : levels) largest = std::max({largest, double(l.started), double(l.completed)});
  const Scale scale(kBarsStart, kBarsWidth, largest, true);
  svg.grid(scale, kAxisTop, height - 4);

  double y = kTop;
  for (const LevelFigures& l : levels) {
    svg.text(kLabelEnd, y + kGroup / 2 + 4, "Level " + std::to_string(l.level), "end", colour::kInk, "600");
    const std::pair<int, const char*> bars[] = {
        {l.started, colour::kStarted}, {l.sold, colour::kSold}, {l.completed, colour::kCompleted}};
    for (const auto& [value, fill] : bars) {
      svg.rect(kBarsStart, y, scale.length(value), kBar, fill);
      svg.text(scale.x(value) + 4, y + kBar - 1, std::to_string(value), "start", "#55544e");
      y += kBar + kBarGap;
    }
    // The last bar has already added its gap of 2. Taking it off here makes the whole advance 33 +
    // 10 = 43, as the height assumes.
    y += kGroupGap - kBarGap;
  }
  return svg.done();
}

std::string time_chart(const std::vector<LevelFigures>& levels) {
  constexpr double kBar = 12.0, kPitch = 22.0, kTop = 48.0;
  const double height = kTop + static_cast<double>(levels.size()) * kPitch + 4;
  Svg svg(height, "Game time per level from start to completion: median and longest");
  svg.legend(kBarsStart, 14, {{colour::kMedian, "median"}, {colour::kMax, "longest"}});
  double largest = 0.0;
  for (const LevelFigures& l : levels) largest = std::max(largest, l.max_time.value_or(0.0));
  // The scale is 80 units narrower than the funnel's: it ends at 664, leaving 196 for the longer
  // labels after the marks.
  const Scale scale(kBarsStart, kBarsWidth - 80, largest, false);
  svg.grid(scale, kAxisTop, height - 4, " s");

  double y = kTop;
  for (const LevelFigures& l : levels) {
    svg.text(kLabelEnd, y + kBar - 2, "Level " + std::to_string(l.level), "end", colour::kInk, "600");
    if (l.median_time && l.max_time) {
      svg.rect(kBarsStart, y, scale.length(*l.median_time), kBar, colour::kMedian);
      const double mid = y + kBar / 2;
      svg.line(scale.x(*l.median_time), mid, scale.x(*l.max_time), mid, colour::kMax);
      svg.line(scale.x(*l.max_time), y, scale.x(*l.max_time), y + kBar, colour::kMax, 2.0);
      // One completion is its own median and longest.
      const std::string label = l.times.size() == 1 ? seconds_text(l.median_time)
                                                    : "median " + seconds_text(l.median_time) + ", longest " +
                                                          seconds_text(l.max_time) + " (" +
                                                          std::to_string(l.times.size()) + " completions)";
      svg.text(scale.x(*l.max_time) + 6, y + kBar - 2, label, "start", "#55544e");
    } else {
      svg.text(kBarsStart + 4, y + kBar - 2, "not completed", "start", "#8a897f");
    }
    y += kPitch;
  }
  return svg.done();
}

std::string ad_chart(const std::array<AdFigures, kAdKinds>& ads) {
  // Panels share the chart's width equally, but labels and bars keep their size, so a panel must
  // hold 92 + 270 = 362 units plus a count.
  constexpr double kPanel = kWidth / kAdKinds, kStageEnd = 86.0, kStageBars = 92.0, kBarsSpan = 270.0;
  constexpr double kBar = 12.0, kPitch = 20.0, kTop = 34.0;
  struct Stage {
    const char* name;
    int AdFigures::*count;
    const char* fill;
  };
  // Rows in drawing order. The member pointers let one loop read every stage from any AdFigures,
  // and a row added here also lengthens the chart through kStages.
  const Stage stages[] = {{"requested", &AdFigures::requests, colour::kStarted},
                          {"filled", &AdFigures::filled, colour::kMedian},
                          {"no fill", &AdFigures::no_fill, colour::kMuted},
                          {"show asked", &AdFigures::show_asked, colour::kSold},
                          {"shown", &AdFigures::shown, colour::kCompleted},
                          {"failed", &AdFigures::failed, colour::kFailed},
                          {"rewarded", &AdFigures::rewarded, colour::kMax}};
  constexpr double kStages = sizeof stages / sizeof stages[0];
  const double height = kTop + kStages * kPitch + 4;
  Svg svg(height, "Ad flow per kind of ad: requested, filled, shown, failed, rewarded");
  // One maximum across all kinds and stages, so equal counts give equally long bars in every
  // panel.
  double largest = 0.0;
  for (const AdFigures& a : ads)
    for (const Stage& s : stages) largest = std::max(largest, double(a.*s.count));

  for (std::size_t k = 0; k < ads.size(); ++k) {
    const double x = static_cast<double>(k) * kPanel;
    const Scale scale(x + kStageBars, kBarsSpan, largest, true);
    svg.text(x + kStageBars, 16, ad_kind_name(ads[k].kind), "start", colour::kInk, "600");
    svg.line(scale.x(0), kTop - 6, scale.x(0), height - 4, colour::kGrid);
    double y = kTop;
    for (const Stage& s : stages) {
      const int value = ads[k].*s.count;
      svg.text(x + kStageEnd, y + kBar - 2, s.name, "end");
      svg.rect(scale.x(0), y, scale.length(value), kBar, s.fill);
      svg.text(scale.x(value) + 4, y + kBar - 2, std::to_string(value), "start", "#55544e");
      y += kPitch;
    }
  }
  return svg.done();
}

}  // namespace fh::app
