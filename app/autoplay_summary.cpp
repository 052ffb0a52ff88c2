/*
 * Writes the end-of-run summary as plain text, joining the bot's own report with the ad and event
 * counts kept by the world's analytics services.
 */
#include "app/autoplay_summary.h"

#include <cstdio>
#include <ostream>

#include "platform/analytics.h"
#include "platform/world.h"

namespace fh::app {

void print_summary(World& world, const AutoplayReport& report, std::ostream& out) {
  // From the journal's running counts: a long run keeps no records in memory to count.
  const GameAnalytics& analytics = world.service<GameAnalytics>();
  // The casts match %llu exactly, whatever integer type the counters return.
  const auto shown = static_cast<unsigned long long>(analytics.ad_events(GAAdAction::Show));
  const auto failed = static_cast<unsigned long long>(analytics.ad_events(GAAdAction::FailedShow));
  const auto events = static_cast<unsigned long long>(world.service<AnalyticsLog>().lines());
  char line[200];
  std::snprintf(line, sizeof line,
                "levels completed: %d\ngame time: %.1f s\ncoins: %d\nads shown: %llu, failed: %llu\n"
                "analytics events: %llu\n",
                report.levels_completed, report.game_time, report.coins, shown, failed, events);
  out << line;
  out << "game time per level:";
  for (double t : report.level_times) {
    // The buffer can be reused because its earlier text has already gone to the stream.
    std::snprintf(line, sizeof line, " %.1f s", t);
    out << line;
  }
  out << '\n';
  out << "upgrades bought: speed " << report.speed_upgrades << ", spike " << report.spike_upgrades << '\n';
  out << "harvesters bought:";
  if (report.harvesters.empty()) out << " none";
  // Names go straight to the stream, so their length is not bound by the buffer.
  for (const std::string& name : report.harvesters) out << ' ' << name;
  out << '\n';
}

}  // namespace fh::app
