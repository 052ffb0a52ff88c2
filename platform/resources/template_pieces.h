#pragma once
// Reads a big template file in pieces on several threads: the nodes below a node too big for one piece
// are parsed apart, a run of them per task, and joined in file order under what is left of their parents.
// Whatever is wrong with the file, the pieces give up and the caller reads it the serial way, whose errors
// are the ones a player sees, so both ways refuse a file in the same words. Only the loader includes this.

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asset_json.h"
#include "node_ranges.h"
#include "platform/template.h"

namespace fh {

class TemplatePieces {
 public:
  struct Read {
    Json tree;  // the file without the nodes read in pieces: its shape
    std::shared_ptr<const Template> tpl;
  };
  /// The template of the file `text` (named `file`, at resource path `path`), parsed on `threads` threads
  /// in pieces of about `piece_bytes`; nothing when it is not worth cutting or a piece fails. Throws
  /// ahead::Stopped once `stop` is set.
  static std::optional<Read> read(const std::string& text, const assets::NodeRanges& ranges,
                                  const std::string& file, const std::string& path, Resources& resources,
                                  const std::atomic<bool>* stop, unsigned threads, std::size_t piece_bytes);

 private:
  struct Cut;
  struct Piece;
  static bool plan(const std::string& text, const assets::NodeRanges& ranges, std::deque<Cut>& cuts,
                   std::size_t at, std::size_t piece_bytes, std::vector<Piece>& pieces);
};

}  // namespace fh
