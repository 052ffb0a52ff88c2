#pragma once
// Text files read a line at a time, each line held only up to a bound: past it only the line's length is
// counted on the way to its end, so a file of one huge line costs no more memory than a short one.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace fh::app {

class LineReader {
 public:
  /// Lines of `in` longer than `longest` bytes (without their newline) are given as too long, unread.
  LineReader(std::istream& in, std::size_t longest);

  struct Line {
    /// Without its newline; empty when too long.
    std::string text;
    /// In bytes, without the newline, whether read or not.
    std::size_t length = 0;
    bool too_long = false;
    /// The input ended in this line, with no newline after it.
    bool unfinished = false;
  };

  /// The next line into `line`; false at the end of the input (or when it can no longer be read: the
  /// stream's state says which).
  bool next(Line& line);

 private:
  std::istream& in_;
  std::size_t longest_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
};

}  // namespace fh::app
