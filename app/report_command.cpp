#include "app/report_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "app/funnel.h"
#include "app/journal_reader.h"
#include "app/report_format.h"
#include "app/report_html.h"
#include "app/report_text.h"
#include "platform/files.h"

namespace fh::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "fieldhop: report: ";

// Why the page cannot go to `page`, before any work is done; empty when it can.
std::string page_problem(const fs::path& page) {
  std::error_code error;
  if (page.empty()) return "--out names no file";
  if (fs::is_directory(page, error) || !page.has_filename())
    return "--out " + page.string() + " names a folder, not the page's file";
  const fs::path folder = page.has_parent_path() ? page.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error))
    return "cannot write " + page.string() + ": there is no folder " + folder.string() +
           " (the report makes none)";
  // Only a page of its own is replaced: a link, a device or a FIFO at the path stays as it is.
  if (const auto trouble = why_not_writable(page)) return "cannot write the page: " + *trouble;
  return {};
}

std::string system_error_text() {
  return std::strerror(errno);
}

}  // namespace

int report(const fs::path& journal, const std::optional<fs::path>& page, std::ostream& out,
           std::ostream& err) {
  if (page) {
    if (const std::string problem = page_problem(*page); !problem.empty()) {
      err << kPrefix << problem << '\n';
      return 1;
    }
  }

  std::error_code error;
  const fs::file_status status = fs::status(journal, error);
  if (!fs::exists(status)) {
    err << kPrefix << "no analytics journal at " << journal.string()
        << ": nothing has been played with this data folder yet\n";
    return 1;
  }
  if (!fs::is_regular_file(status)) {
    err << kPrefix << journal.string() << " is not a file; the analytics journal is a file of lines\n";
    return 1;
  }
  std::ifstream in(journal, std::ios::binary);
  if (!in) {
    err << kPrefix << "cannot read " << journal.string() << " (" << system_error_text() << ")\n";
    return 1;
  }
  // Read as a stream: neither the journal nor a line past the longest is held whole.
  Journal read;
  const Figures figures = work_out_figures(in, read);
  if (in.bad()) {
    err << kPrefix << "cannot read " << journal.string() << " to its end (" << system_error_text() << ")\n";
    return 1;
  }
  for (const SkippedLine& skipped : read.skipped)
    err << kPrefix << journal.string() << ':' << skipped.line << ": " << skipped.reason << '\n';
  for (const UnlistedSkips& more : read.unlisted)
    err << kPrefix << journal.string() << ": " << more.kind << ": and " << thousands(more.lines)
        << " more like it\n";

  if (!page) {
    write_report_text(figures, journal.string(), out);
    return 0;
  }
  if (const std::string problem = replace_file(*page, report_html(figures, journal.string(), read));
      !problem.empty()) {
    err << kPrefix << problem << '\n';
    return 1;
  }
  out << "fieldhop: report written to " << page->string() << '\n';
  return 0;
}

}  // namespace fh::app
