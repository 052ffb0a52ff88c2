#pragma once
// Where a template file's nodes lie, found by one pass over its bytes before it is parsed, so that a big
// file can be parsed in pieces (see template_pieces.h). The same pass finds where the file nests too deep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fh::assets {

struct NodeRange {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t begin = 0, end = 0;           // the node's object, '{' to one past '}'
  std::size_t open = kNone, close = kNone;  // its "children" array's '[' and ']'
  std::vector<std::uint32_t> children;      // the nodes of that array, in file order
};

struct NodeRanges {
  /// What too_deep says of the file.
  std::optional<std::size_t> too_deep;
  /// False when the nodes cannot be cut out of the file as they are written: a key with escapes, a
  /// member given twice, unmatched brackets.
  bool cuttable = true;
  /// The nodes of the file's "template" member; the first, when there is one, is its root.
  std::vector<NodeRange> nodes;
};

/// The nodes of `text` as the file's shape places them; it is not parsed, so whatever the ranges say, a
/// piece cut by them must still be parsed to be believed.
NodeRanges find_node_ranges(const std::string& text);

}  // namespace fh::assets
