/*
 * Each line passes through write, which offers it to a standard error logger that filters by
 * level, then copies it into every live capture whatever its level. The logger and the capture
 * list are made on first use and shared by all callers; the logger is spdlog's single-threaded
 * kind, so logging belongs on one thread.
 */
#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <sstream>

namespace fh::log {
namespace {

std::shared_ptr<spdlog::logger>& logger() {
  static auto instance = [] {
    auto made = spdlog::stderr_color_st("fieldhop");
    made->set_pattern("[%l] %v");
    made->set_level(spdlog::level::info);
    return made;
  }();
  return instance;
}

// Captures nest (a test may hold more than one); all of them see every line.
std::vector<Capture*>& captures() {
  static std::vector<Capture*> listening;
  return listening;
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warning:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
  }
  return spdlog::level::err;
}

}  // namespace

void write(Level level, std::string_view line) {
  // Passed as an argument, not as the format, so braces in the line print unchanged.
  logger()->log(to_spdlog(level), "{}", line);
  for (Capture* capture : captures()) capture->lines_.push_back({level, std::string(line)});
}

void debug(std::string_view line) {
  write(Level::Debug, line);
}
void info(std::string_view line) {
  write(Level::Info, line);
}
void warning(std::string_view line) {
  write(Level::Warning, line);
}
void error(std::string_view line) {
  write(Level::Error, line);
}

bool wanted(Level level) {
  // Captures ignore the level, so one listening makes even Debug wanted.
  return !captures().empty() || logger()->should_log(to_spdlog(level));
}

void set_level(Level level) {
  logger()->set_level(to_spdlog(level));
}

Capture::Capture() {
  captures().push_back(this);
}
Capture::~Capture() {
  // Removed by address, so captures may end in any order.
  std::erase(captures(), this);
}

bool Capture::contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

std::string number(float value) {
  std::ostringstream out;
  // Default stream format keeps six significant digits: 0.5 stays 0.5, 1234567 becomes
  // 1.23457e+06.
  out << value;
  return out.str();
}

}  // namespace fh::log
