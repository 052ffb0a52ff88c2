#pragma once
// How the report writes its values, the same in the text and on the page.

#include <optional>
#include <string>

namespace fh::app {

/// "9,999,990": a count with its thousands parted, so a big one reads at a glance.
std::string thousands(unsigned long long n);
/// "14.7 s"; "-" for none.
std::string seconds_text(std::optional<double> seconds);
/// "2026-12-23 17:01:02 UTC" from the journal's "2026-12-23T17:01:02.345Z".
std::string wall_time_text(const std::string& wall_time);
/// The first 8 of a session id's 32 hex digits: enough to tell a data dir's runs apart.
std::string short_session(const std::string& id);
/// "3", or "1-3" when a level was completed on more than one attempt number; "-" for none.
std::string attempts_text(std::optional<int> least, std::optional<int> most);
/// `text` with the characters HTML gives a meaning (& < > " ') written as entities, for the page and its
/// charts.
std::string html_escaped(const std::string& text);

}  // namespace fh::app
