#include "app/report_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#if defined(__unix__)
#include <unistd.h>
#endif

#include "app/funnel.h"
#include "app/journal_reader.h"
#include "app/report_format.h"
#include "app/report_html.h"
#include "app/report_text.h"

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
  return {};
}

std::string system_error_text() {
  return std::strerror(errno);
}

// `contents` to `file` whole or not at all: written to a new file beside it, flushed to the disk, then
// renamed over it, so a reader never sees half a page and a failure leaves the old one as it was.
std::string write_atomically(const fs::path& file, const std::string& contents) {
  std::random_device device;
  fs::path temporary;
  std::FILE* out = nullptr;
  // "x": never take over a file that is already there, another writer's temporary least of all.
  for (int tries = 0; !out && tries < 8; ++tries) {
    temporary = file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(device()));
    out = std::fopen(temporary.string().c_str(), "wx");
    if (!out && errno != EEXIST) break;
  }
  if (!out) return "cannot write " + temporary.string() + " (" + system_error_text() + ")";

  bool written =
      std::fwrite(contents.data(), 1, contents.size(), out) == contents.size() && std::fflush(out) == 0;
#if defined(__unix__)
  written = written && ::fsync(::fileno(out)) == 0;
#endif
  std::string problem =
      written ? "" : "cannot write " + temporary.string() + " (" + system_error_text() + ")";
  if (std::fclose(out) != 0 && problem.empty())
    problem = "cannot write " + temporary.string() + " (" + system_error_text() + ")";
  std::error_code error;
  if (problem.empty()) {
    fs::rename(temporary, file, error);
    if (error) problem = "cannot put the page at " + file.string() + " (" + error.message() + ")";
  }
  if (!problem.empty()) fs::remove(temporary, error);
  return problem;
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
  if (const std::string problem = write_atomically(*page, report_html(figures, journal.string(), read));
      !problem.empty()) {
    err << kPrefix << problem << '\n';
    return 1;
  }
  out << "fieldhop: report written to " << page->string() << '\n';
  return 0;
}

}  // namespace fh::app
