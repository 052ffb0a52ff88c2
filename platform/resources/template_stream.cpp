/*
 * Follows the JSON parser's events with a stack of open objects and arrays, and turns each node
 * below the root into a Template node at its closing brace, children before parents. Finished
 * nodes wait in their parent's frame. The root's own children wait for finish, which builds the
 * root once the parse is over.
 */
#include "template_stream.h"

#include "ahead.h"

namespace fh {

// One name per open frame: inside the root's third child this gives "template", "children", "2".
std::vector<std::string> TemplateStream::place() const {
  std::vector<std::string> names;
  names.reserve(frames_.size());
  for (const Frame& frame : frames_) names.push_back(frame.array ? std::to_string(frame.index) : frame.key);
  return names;
}

void TemplateStream::element_done() {
  // Moves on to the next index, so it must run after place() has named the value that just ended.
  if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
}

bool TemplateStream::operator()(int, Json::parse_event_t event, Json& parsed) {
  if (stop_ && stop_->load(std::memory_order_relaxed)) throw ahead::Stopped{};
  using Event = Json::parse_event_t;
  switch (event) {
    case Event::object_start:
    case Event::array_start: {
      Frame frame;
      frame.array = event == Event::array_start;
      if (!frames_.empty()) {
        const Frame& parent = frames_.back();
        if (frame.array && parent.array && parent.children && !fault_) {
          const auto at = ctx_.at_place(place());
          fault_.emplace(ctx_.file(), ctx_.place(), "expected an object node with a name");
        }
        if (frame.array)
          frame.children = parent.node && !parent.array && parent.key == "children";
        else
          frame.node = (parent.array && parent.children) ||
                       (frames_.size() == 1 && !parent.array && parent.key == "template");
      }
      frames_.push_back(std::move(frame));
      return true;
    }
    case Event::key:
      frames_.back().key = parsed.get<std::string>();
      return true;
    case Event::value:
      if (!fault_ && !frames_.empty() && frames_.back().array && frames_.back().children) {
        const auto at = ctx_.at_place(place());
        fault_.emplace(ctx_.file(), ctx_.place(), "expected an object node with a name");
      }
      element_done();
      return true;
    case Event::array_end:
      frames_.pop_back();
      element_done();
      return true;
    case Event::object_end: {
      Frame frame = std::move(frames_.back());
      frames_.pop_back();
      if (!frame.node) {
        element_done();
        return true;
      }
      if (frames_.size() == 1) {
        // The root: read once the whole file is, by finish.
        root_children_ = std::move(frame.read);
        element_done();
        return true;
      }
      // A node below the root: read now and dropped, its children read before it.
      if (!fault_) {
        try {
          const auto at = ctx_.at_place(place());
          // The closed node is already popped, so the stack ends in its children array with the
          // parent node just below: with file, root and array open, the size is 3 and index 1 is
          // the root.
          frames_[frames_.size() - 2].read.push_back(
              Template::parse_node(view(parsed), ctx_, references_, &frame.read, &lists_));
        } catch (const AssetError& e) {
          // Kept rather than thrown, so that a syntax error further on is reported first. Later
          // nodes are then dropped unparsed.
          fault_ = e;
        }
      }
      element_done();
      return false;
    }
  }
  return true;
}

std::shared_ptr<const Template> TemplateStream::finish(std::string path, const Json& tree) {
  if (fault_) throw *fault_;
  return Template::parse_tree(std::move(path), view(tree["template"]), ctx_, &root_children_, references_,
                              &lists_);
}

}  // namespace fh
