#include "app/autoplay_summary.h"

#include <cstdio>
#include <ostream>

#include "platform/analytics.h"
#include "platform/world.h"

namespace fh::app {

void print_summary(World& world, const AutoplayReport& report, std::ostream& out) {
  int shown = 0, failed = 0;
  const auto& records = world.service<AnalyticsLog>().records();
  for (const AnalyticsRecord& r : records) {
    if (r.event != "ad") continue;
    const std::string action = r.args.value("action", std::string());
    shown += action == "show";
    failed += action == "failed_show";
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "levels completed: %d\ngame time: %.1f s\ncoins: %d\nads shown: %d, failed: %d\n"
                "analytics events: %zu\n",
                report.levels_completed, report.game_time, report.coins, shown, failed, records.size());
  out << line;
  out << "game time per level:";
  for (double t : report.level_times) {
    std::snprintf(line, sizeof line, " %.1f s", t);
    out << line;
  }
  out << '\n';
  out << "upgrades bought: speed " << report.speed_upgrades << ", spike " << report.spike_upgrades << '\n';
  out << "harvesters bought:";
  if (report.harvesters.empty()) out << " none";
  for (const std::string& name : report.harvesters) out << ' ' << name;
  out << '\n';
}

}  // namespace fh::app
