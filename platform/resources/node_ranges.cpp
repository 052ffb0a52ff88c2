#include "node_ranges.h"

#include <array>
#include <string_view>

#include "nesting.h"

namespace fh::assets {
namespace {

struct Frame {
  bool object = false;
  bool file_root = false;  // the file's own object, holding "template"
  bool node = false;       // an object that is a node of the tree
  bool children = false;   // an array that holds a node's children
  bool expect_key = false;
  bool saw_key = false;     // "children" of a node or "template" of the file, given already
  std::string_view key;     // an object's member being read
  std::uint32_t index = 0;  // the node (of a children array: the node it belongs to)
};

// Most of a file is names, numbers and indentation, which the loop steps over by a table. What lies
// between the nodes of a list of children is not looked at here: the pieces are cut only where nothing
// but blanks and commas does (template_pieces.cpp).
enum Kind : unsigned char { kOther, kBlank, kQuote, kOpen, kClose, kColon, kComma };
constexpr auto kKinds = [] {
  std::array<Kind, 256> kinds{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) kinds[c] = kBlank;
  kinds['"'] = kQuote;
  kinds['{'] = kinds['['] = kOpen;
  kinds['}'] = kinds[']'] = kClose;
  kinds[':'] = kColon;
  kinds[','] = kComma;
  return kinds;
}();

}  // namespace

NodeRanges find_node_ranges(const std::string& text) {
  NodeRanges out;
  std::vector<Frame> stack;
  int depth = 0;
  const std::string_view all(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const Kind kind = kKinds[static_cast<unsigned char>(c)];
    if (kind == kOther || kind == kBlank) continue;
    if (kind == kQuote) {
      const std::size_t start = i + 1;
      bool escaped = false;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') {
          escaped = true;
          ++i;
        }
      if (stack.empty()) continue;
      Frame& top = stack.back();
      if (!top.object || !top.expect_key || !(top.node || top.file_root)) continue;
      if (escaped) out.cuttable = false;
      top.key = all.substr(start, std::min(i, text.size()) - start);
      if (top.key == (top.node ? "children" : "template")) {
        if (top.saw_key) out.cuttable = false;
        top.saw_key = true;
      }
      continue;
    }
    if (kind == kOpen) {
      if (++depth > kMostNesting) {
        out.too_deep = i + 1;
        return out;
      }
      Frame frame;
      frame.object = c == '{';
      frame.expect_key = frame.object;
      if (stack.empty()) {
        frame.file_root = frame.object;
      } else {
        const Frame& parent = stack.back();
        const bool member = parent.object && !parent.expect_key;
        if (frame.object)
          frame.node = parent.children || (parent.file_root && member && parent.key == "template");
        else
          frame.children = parent.node && member && parent.key == "children";
        if (frame.node) {
          frame.index = static_cast<std::uint32_t>(out.nodes.size());
          if (parent.children) out.nodes[parent.index].children.push_back(frame.index);
          out.nodes.push_back({});
          out.nodes.back().begin = i;
        } else if (frame.children) {
          frame.index = parent.index;
          out.nodes[frame.index].open = i;
        }
      }
      stack.push_back(frame);
      continue;
    }
    if (kind == kClose) {
      --depth;
      if (stack.empty()) {
        out.cuttable = false;
        continue;
      }
      const Frame frame = stack.back();
      stack.pop_back();
      if (frame.node) out.nodes[frame.index].end = i + 1;
      if (frame.children) out.nodes[frame.index].close = i;
      continue;
    }
    if (stack.empty()) continue;
    Frame& top = stack.back();
    if (top.object) top.expect_key = kind == kComma;
  }
  if (!stack.empty()) out.cuttable = false;
  return out;
}

}  // namespace fh::assets
