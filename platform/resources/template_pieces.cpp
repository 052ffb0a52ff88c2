#include "template_pieces.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <thread>

#include "ahead.h"

namespace fh {
namespace {

using assets::NodeRange;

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

bool worth_cutting(const NodeRange& node, std::size_t piece_bytes) {
  return node.end - node.begin > piece_bytes && node.close != NodeRange::kNone && !node.children.empty();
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

// A node too big for one piece: its children are read apart, straight into their places in `read`,
// the cut ones among them from what is left of them once theirs are taken out.
struct TemplatePieces::Cut {
  std::uint32_t node = 0;
  std::vector<std::string> place;  // its JSON pointer's names
  std::vector<Template::Node> read;
  std::vector<std::size_t> cuts;  // of its children, those cut too (their indices among the cuts)
  std::vector<bool> is_cut;
};

// A node parsed whole: the `child`th of `parent`.
struct TemplatePieces::Piece {
  std::uint32_t node;
  Cut* parent;
  std::size_t child;
};

// The children of `cuts[at]` become pieces or cuts of their own; false for a node whose children are
// not written as a plain list (the parse of the pieces would not be the parse of the file).
bool TemplatePieces::plan(const std::string& text, const assets::NodeRanges& ranges, std::deque<Cut>& cuts,
                          std::size_t at, std::size_t piece_bytes, std::vector<Piece>& pieces) {
  Cut& cut = cuts[at];
  const NodeRange& node = ranges.nodes[cut.node];
  cut.read.resize(node.children.size());
  cut.is_cut.resize(node.children.size());
  std::size_t after = node.open + 1;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const std::uint32_t child = node.children[i];
    const NodeRange& range = ranges.nodes[child];
    if (range.end <= range.begin || !blank_between(text, after, range.begin, i > 0)) return false;
    after = range.end;
    if (!worth_cutting(range, piece_bytes)) {
      pieces.push_back({child, &cut, i});
      continue;
    }
    cut.is_cut[i] = true;
    cut.cuts.push_back(cuts.size());
    Cut& below = cuts.emplace_back();
    below.node = child;
    below.place = cut.place;
    below.place.push_back("children");
    below.place.push_back(std::to_string(i));
    if (!plan(text, ranges, cuts, cuts.size() - 1, piece_bytes, pieces)) return false;
  }
  return blank_between(text, after, node.close, false);
}

std::optional<TemplatePieces::Read> TemplatePieces::read(const std::string& text,
                                                         const assets::NodeRanges& ranges,
                                                         const std::string& file, const std::string& path,
                                                         Resources& resources, const std::atomic<bool>* stop,
                                                         unsigned threads, std::size_t piece_bytes) {
  if (!ranges.cuttable || ranges.nodes.empty() || threads < 2 ||
      ranges.nodes[0].end <= ranges.nodes[0].begin || !worth_cutting(ranges.nodes[0], piece_bytes))
    return std::nullopt;
  std::deque<Cut> cuts(1);
  cuts[0].place = {"template"};
  std::vector<Piece> pieces;
  if (!plan(text, ranges, cuts, 0, piece_bytes, pieces)) return std::nullopt;

  // Runs of consecutive pieces, each about a piece's size, taken by the threads in turn.
  std::vector<std::size_t> runs{0};
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const NodeRange& node = ranges.nodes[pieces[i].node];
    bytes += node.end - node.begin;
    if (bytes >= piece_bytes) {
      runs.push_back(i + 1);
      bytes = 0;
    }
  }
  if (runs.back() != pieces.size()) runs.push_back(pieces.size());

  std::atomic<std::size_t> next_run{0};
  std::atomic<bool> failed{false}, stopped{false};
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, runs.size() - 1));
  std::vector<std::unique_ptr<ParseContext>> contexts;
  std::vector<char> references(threads, 0);
  std::vector<Template::ComponentLists> lists(threads);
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
          const Piece& piece = pieces[i];
          const NodeRange& node = ranges.nodes[piece.node];
          const Json json = Json::parse(text.data() + node.begin, text.data() + node.end);
          std::vector<std::string> place = piece.parent->place;
          place.push_back("children");
          place.push_back(std::to_string(piece.child));
          const auto at = contexts[t]->at_place(std::move(place));
          piece.parent->read[piece.child] =
              Template::parse_node(view(json), *contexts[t], refers, nullptr, &lists[t]);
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
    // The runs go to whichever thread asks next, so a thread that cannot be started leaves its share to
    // the others; every one started is joined however this block is left.
    std::vector<std::thread> helpers;
    struct JoinAll {
      std::vector<std::thread>& threads;
      ~JoinAll() {
        for (std::thread& thread : threads) thread.join();
      }
    } join_all{helpers};
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    } catch (const std::system_error&) {
    }
    work(0);
  }
  if (stopped) throw ahead::Stopped{};
  if (failed) return std::nullopt;

  // Joined in file order, the deepest cuts first: each parsed from what is left of it, its children given.
  ParseContext& ctx = *contexts[0];
  bool refers = std::find(references.begin(), references.end(), 1) != references.end();
  try {
    const StopGuard guard{std::exchange(ahead::stop, stop ? stop : &never)};
    const auto join = [&](const auto& self, Cut& cut) -> void {
      std::size_t next = 0;
      for (std::size_t i = 0; i < cut.read.size(); ++i) {
        if (!cut.is_cut[i]) continue;
        Cut& below = cuts[cut.cuts[next++]];
        self(self, below);
        const NodeRange& range = ranges.nodes[below.node];
        const Json json = Json::parse(without_children(text, range, range.begin, range.end));
        const auto at = ctx.at_place(below.place);
        cut.read[i] = Template::parse_node(view(json), ctx, refers, &below.read, &lists[0]);
      }
    };
    join(join, cuts[0]);
    Read out;
    out.tree = Json::parse(without_children(text, ranges.nodes[0], 0, text.size()));
    if (!out.tree.is_object() || out.tree.size() != 1 || !out.tree.contains("template")) return std::nullopt;
    out.tpl = Template::parse_tree(path, view(out.tree["template"]), ctx, &cuts[0].read, refers, &lists[0]);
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
