#pragma once
// The report page's charts, as inline SVG: plain shapes and text that any browser draws without a script,
// a font or an image from elsewhere.

#include <array>
#include <string>
#include <vector>

#include "app/funnel.h"

namespace fh::app {

/// Colours the charts and the page's tables share, so a table's key matches its chart.
namespace colour {
inline constexpr const char* kStarted = "#8fb0d6";
inline constexpr const char* kSold = "#e0a43a";
inline constexpr const char* kCompleted = "#3f8f5a";
inline constexpr const char* kMedian = "#5b7fb5";
inline constexpr const char* kMax = "#1f3b63";
inline constexpr const char* kFailed = "#c6533c";
inline constexpr const char* kMuted = "#b9b9b2";
inline constexpr const char* kInk = "#2b2b28";
inline constexpr const char* kGrid = "#e4e2da";
}  // namespace colour

/// Per level, bars for its starts, its plays with a sale and its completions.
std::string funnel_chart(const std::vector<LevelFigures>& levels);
/// Per level, the median time from start to completion as a bar, the longest as a mark beyond it.
std::string time_chart(const std::vector<LevelFigures>& levels);
/// Per kind of ad, its flow from request to reward.
std::string ad_chart(const std::array<AdFigures, kAdKinds>& ads);

}  // namespace fh::app
