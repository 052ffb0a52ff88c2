#pragma once
// The report as plain text: one aligned table per figure, then the notes.

#include <ostream>
#include <string>

#include "app/funnel.h"

namespace fh::app {

/// Writes the figures read from `source` (the journal's path, as the reader should see it) to `out`.
void write_report_text(const Figures& figures, const std::string& source, std::ostream& out);

}  // namespace fh::app
