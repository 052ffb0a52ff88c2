/*
 * Cuts a stream into lines from a 64 KiB buffer; its unread part, at_ up to end_, carries over
 * between calls of next, so the stream itself may stand well past the line last given.
 */
#include "app/line_reader.h"

#include <cstring>

namespace fh::app {

LineReader::LineReader(std::istream& in, std::size_t longest)
    : in_(in), longest_(longest), buffer_(64 * 1024) {}

bool LineReader::next(Line& line) {
  line.text.clear();
  line.length = 0;
  line.too_long = false;
  line.unfinished = false;
  bool any = false;
  for (;;) {
    if (at_ == end_) {
      in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
      at_ = 0;
      end_ = static_cast<std::size_t>(in_.gcount());
      if (end_ == 0) {
        // A file ending in a newline arrives here with `any` false, so no empty line is added
        // after its last one.
        line.unfinished = any;
        return any;
      }
    }
    any = true;
    const char* from = buffer_.data() + at_;
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
    const std::size_t taken = newline ? static_cast<std::size_t>(newline - from) : end_ - at_;
    line.length += taken;
    // `length` sums over refills: with a bound of 10, pieces of 6 and 5 bytes make 11, and the 6
    // already held are dropped.
    if (!line.too_long && line.length > longest_) {
      line.too_long = true;
      line.text.clear();
    }
    if (!line.too_long) line.text.append(from, taken);
    at_ += taken;
    if (newline) {
      ++at_;
      return true;
    }
  }
}

}  // namespace fh::app
