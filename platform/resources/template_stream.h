#pragma once
// Reads a template file's nodes as the JSON parser completes them: each node below the root becomes a
// Template node at once and its JSON is dropped, so no tree of the whole file is ever held (a field of
// thousands of plants would take many times its file's size). Only the loader's sources include this.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asset_json.h"
#include "platform/template.h"

namespace fh {

class TemplateStream {
 public:
  /// `stop`, when given, ends the read (with ahead::Stopped) once it is set.
  TemplateStream(ParseContext& ctx, const std::atomic<bool>* stop) : ctx_(ctx), stop_(stop) {}

  /// The parser's callback: false drops what was just completed (a node, once it is read).
  bool operator()(int depth, Json::parse_event_t event, Json& parsed);

  /// Once the whole file has parsed: the template of its "template" member, the nodes below the root
  /// read already. A fault found in them is thrown now, after any fault of the file's syntax or shape.
  std::shared_ptr<const Template> finish(std::string path, const Json& tree);

 private:
  struct Frame {
    bool array = false;
    std::string key;                   // an object's member being read
    std::size_t index = 0;             // an array's element being read
    bool node = false;                 // an object that is a node of the tree
    bool children = false;             // an array that holds a node's children
    std::vector<Template::Node> read;  // a node's children, read so far
  };
  /// The JSON pointer's names of the value being read.
  std::vector<std::string> place() const;
  void element_done();

  ParseContext& ctx_;
  const std::atomic<bool>* stop_;
  std::vector<Frame> frames_;
  std::vector<Template::Node> root_children_;
  bool references_ = false;
  Template::ComponentLists lists_;
  std::optional<AssetError> fault_;
};

}  // namespace fh
