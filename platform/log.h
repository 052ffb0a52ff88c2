#pragma once
// The platform log: one line per call, to standard error and to any capture that is listening.

#include <string>
#include <string_view>
#include <vector>

namespace fh::log {

enum class Level { Debug, Info, Warning, Error };

void debug(std::string_view line);
void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);

/// A number as an author writes it in an asset file (-1, 0.5, nan), for messages about a value.
std::string number(float value);

/// Only lines at or above `level` reach standard error (Info by default). Captures see every line.
void set_level(Level level);

/// Records every line written while it lives; tests read what the game logged.
class Capture {
 public:
  struct Line {
    Level level;
    std::string text;
  };
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  /// True when some line contains `text`.
  bool contains(std::string_view text) const;

 private:
  friend void write(Level, std::string_view);
  std::vector<Line> lines_;
};

void write(Level level, std::string_view line);

/// True when a line at `level` would be seen (it reaches standard error, or a capture is listening):
/// lines that cost something to put together are worth building only then.
bool wanted(Level level);

}  // namespace fh::log
