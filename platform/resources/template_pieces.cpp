#include "template_pieces.h"

#include <algorithm>
#include <thread>

#include "ahead.h"

namespace fh {
namespace {

using assets::NodeRange;

// One node's place in the reading: parsed whole as a piece, or cut, its children read apart.
struct Part {
  std::uint32_t node = 0;
  std::vector<std::string> place;  // its JSON pointer's names
  std::size_t piece = 0;           // when not cut: its index among the pieces
  bool cut = false;
  std::vector<Part> children;
};

bool blank_between(const std::string& text, std::size_t from, std::size_t to, bool comma) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == ',' && comma) {
      comma = false;
      continue;
    }
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') return false;
  }
  return !comma;
}

// Nodes over `piece_bytes` with children are cut; false for a node whose children are not written as a
// plain list (the parse of the pieces would not be the parse of the file).
bool plan(const std::string& text, const assets::NodeRanges& ranges, Part& part, std::size_t piece_bytes,
          std::vector<const Part*>& pieces) {
  const NodeRange& node = ranges.nodes[part.node];
  if (node.end <= node.begin) return false;
  part.cut = node.end - node.begin > piece_bytes && node.close != NodeRange::kNone && !node.children.empty();
  if (!part.cut) {
    part.piece = pieces.size();
    pieces.push_back(&part);
    return true;
  }
  std::size_t after = node.open + 1;
  part.children.resize(node.children.size());
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    Part& child = part.children[i];
    child.node = node.children[i];
    if (!blank_between(text, after, ranges.nodes[child.node].begin, i > 0)) return false;
    after = ranges.nodes[child.node].end;
    child.place = part.place;
    child.place.push_back("children");
    child.place.push_back(std::to_string(i));
    if (!plan(text, ranges, child, piece_bytes, pieces)) return false;
  }
  return blank_between(text, after, node.close, false);
}

// What is left of a cut node once its children are taken out.
std::string without_children(const std::string& text, const NodeRange& node, std::size_t begin,
                             std::size_t end) {
  return text.substr(begin, node.open + 1 - begin) + text.substr(node.close, end - node.close);
}

struct StopGuard {
  const std::atomic<bool>* saved;
  ~StopGuard() { ahead::stop = saved; }
};

}  // namespace

std::optional<TemplatePieces::Read> TemplatePieces::read(const std::string& text,
                                                         const assets::NodeRanges& ranges,
                                                         const std::string& file, const std::string& path,
                                                         Resources& resources, const std::atomic<bool>* stop,
                                                         unsigned threads, std::size_t piece_bytes) {
  if (!ranges.cuttable || ranges.nodes.empty() || threads < 2) return std::nullopt;
  Part root;
  root.place = {"template"};
  std::vector<const Part*> pieces;
  if (!plan(text, ranges, root, piece_bytes, pieces) || !root.cut) return std::nullopt;

  // Runs of consecutive pieces, each about a piece's size, taken by the threads in turn.
  std::vector<std::size_t> runs{0};
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const NodeRange& node = ranges.nodes[pieces[i]->node];
    bytes += node.end - node.begin;
    if (bytes >= piece_bytes) {
      runs.push_back(i + 1);
      bytes = 0;
    }
  }
  if (runs.back() != pieces.size()) runs.push_back(pieces.size());

  std::vector<Template::Node> read(pieces.size());
  std::atomic<std::size_t> next_run{0};
  std::atomic<bool> failed{false}, stopped{false};
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, runs.size() - 1));
  std::vector<std::unique_ptr<ParseContext>> contexts;
  std::vector<char> references(threads, 0);
  for (unsigned t = 0; t < threads; ++t)
    contexts.push_back(std::make_unique<ParseContext>(file, resources, true));
  // A data asset a field names would be loaded into the resources, which only the game's thread may
  // change: a piece that needs one gives up, like a read ahead does, and the serial read loads it.
  static const std::atomic<bool> never{false};
  const auto work = [&](unsigned t) {
    const StopGuard guard{std::exchange(ahead::stop, stop ? stop : &never)};
    bool refers = false;
    try {
      for (std::size_t run; !failed.load(std::memory_order_relaxed) &&
                            (run = next_run.fetch_add(1, std::memory_order_relaxed)) + 1 < runs.size();)
        for (std::size_t i = runs[run]; i < runs[run + 1]; ++i) {
          const NodeRange& node = ranges.nodes[pieces[i]->node];
          const Json json = Json::parse(text.data() + node.begin, text.data() + node.end);
          const auto at = contexts[t]->at_place(pieces[i]->place);
          read[i] = Template::parse_node(view(json), *contexts[t], refers);
        }
    } catch (const ahead::Stopped&) {
      stopped = true;
      failed = true;
    } catch (...) {
      failed = true;
    }
    references[t] = refers;
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
  }
  if (stopped) throw ahead::Stopped{};
  if (failed) return std::nullopt;

  // Joined in file order: each cut node below the root parsed from what is left of it, its children given.
  ParseContext& ctx = *contexts[0];
  bool refers = std::find(references.begin(), references.end(), 1) != references.end();
  try {
    const StopGuard guard{std::exchange(ahead::stop, stop ? stop : &never)};
    const auto join = [&](const auto& self, const Part& part) -> std::vector<Template::Node> {
      std::vector<Template::Node> children;
      children.reserve(part.children.size());
      for (const Part& child : part.children) {
        if (!child.cut) {
          children.push_back(std::move(read[child.piece]));
          continue;
        }
        std::vector<Template::Node> below = self(self, child);
        const NodeRange& node = ranges.nodes[child.node];
        const Json json = Json::parse(without_children(text, node, node.begin, node.end));
        const auto at = ctx.at_place(child.place);
        children.push_back(Template::parse_node(view(json), ctx, refers, &below));
      }
      return children;
    };
    std::vector<Template::Node> children = join(join, root);
    Read out;
    out.tree = Json::parse(without_children(text, ranges.nodes[root.node], 0, text.size()));
    if (!out.tree.is_object() || out.tree.size() != 1 || !out.tree.contains("template")) return std::nullopt;
    out.tpl = Template::parse_tree(path, view(out.tree["template"]), ctx, &children, refers);
    for (unsigned t = 1; t < threads; ++t)
      Template::check_children(out.tpl->root_, contexts[t]->child_checks(), file);
    return out;
  } catch (const ahead::Stopped&) {
    throw;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace fh
