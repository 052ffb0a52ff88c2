#pragma once
// The report as one self-contained HTML page: its style inline, its charts inline SVG, nothing fetched
// from anywhere, so the file can be mailed or opened offline as it is.

#include <string>

#include "app/funnel.h"
#include "app/journal_reader.h"

namespace fh::app {

/// The page for the figures read from `source` (the journal's path), listing the lines left out too, as
/// `read` lists them (a few of each kind, and how many more).
std::string report_html(const Figures& figures, const std::string& source, const Journal& read);

}  // namespace fh::app
