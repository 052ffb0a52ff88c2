#pragma once
// An object template: a stored object tree with typed components, copied into the scene on demand.
//
// A node may stand for another template ({"name": "Field", "template": "Fields/Farm0", "position": ...}):
// it is copied as that template's root with the node's own name, pose and active flag, so one parsed
// tree serves every file that names it. A template named so, or by a field read on demand, is a
// stand-in until it is first needed: its file is read then (or ahead, see Resources::read_ahead).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"

namespace fh {

class Object;
class World;
struct Spawn;

class Template {
 public:
  /// The most objects one copy of a template may make: five times the largest field the benchmarks play
  /// (tools/make_assets.py --plants 100, some 20,000 objects).
  static constexpr std::size_t kMostObjects = 100'000;

  /// The resource path it was loaded from.
  const std::string& path() const { return path_; }
  /// The root object's name and active flag. These and root_holds read a stand-in's file if need be,
  /// and so may throw AssetError.
  const std::string& name() const { return body().root_.name; }
  bool active() const { return body().root_.active; }

  /// True when the root object carries a T (or a component of a class derived from it): what a data
  /// asset's check asks of the templates it names, before any copy is made.
  template <class T>
  bool root_holds() const {
    for (const ComponentSpec& spec : specs(body().root_))
      if (holds_a<T>(*spec.type)) return true;
    return false;
  }

  /// True when some object of the tree carries a T: the root or a child, at any depth, active or not. A
  /// node that stands for another template is not looked into, so nothing more is read.
  template <class T>
  bool holds() const {
    return node_holds(body().root_, [](const TypeInfo& type) { return holds_a<T>(type); });
  }

  /// Reads the "template" member of an asset file. Throws AssetError.
  static std::shared_ptr<const Template> parse(std::string path, const AssetValue& tree, ParseContext& ctx);
  /// A stand-in for the template at `path` of `resources`, whose file is read when it is first needed.
  /// It asks `resources` each time, so it must not outlive them.
  static std::shared_ptr<const Template> stand_in(std::string path, Resources& resources);

  /// False for a stand-in.
  bool parsed() const { return !resources_; }

 private:
  friend class World;
  friend class TemplateStream;
  friend class TemplatePieces;
  friend class TemplateCopy;
  struct ComponentSpec {
    const TypeInfo* type;
    bool enabled = true;
    std::function<void(void*, const Resolver&)> fill;
  };
  struct Node {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    bool is_static = false;
    Vec3 position{0.0f};
    Quat rotation = kIdentity;
    Vec3 scale{1.0f};
    /// Shared by the nodes of a file written with the same components (a field's plants of one kind).
    std::shared_ptr<const std::vector<ComponentSpec>> components;
    std::vector<Node> children;
    /// For a node that stands for another template: that template (a stand-in until it is needed).
    std::shared_ptr<const Template> reference;
  };

  /// The component lists read so far from one file, by what their JSON holds, kinds of number and all.
  using ComponentLists = std::unordered_map<std::string, std::shared_ptr<const std::vector<ComponentSpec>>>;
  static const std::vector<ComponentSpec>& specs(const Node& node);

  /// Itself, or for a stand-in the template its file holds, read now if it has not been. Throws
  /// AssetError; the template stays alive while the resources keep it.
  const Template& body() const;
  /// `read_children`, when given, are the node's children read already (see TemplateStream). A list of
  /// components written as one in `lists` is taken from there, and a new one added to it.
  static Node parse_node(const AssetValue& j, ParseContext& ctx, bool& references,
                         std::vector<Node>* read_children = nullptr, ComponentLists* lists = nullptr);
  /// The template of a file's "template" member, `root_children` the root's children read already.
  static std::shared_ptr<const Template> parse_tree(std::string path, const AssetValue& tree,
                                                    ParseContext& ctx, std::vector<Node>* root_children,
                                                    bool references, ComponentLists* lists = nullptr);
  /// Throws the AssetError of the first of `checks` that the tree below `root` does not pass.
  static void check_children(const Node& root, const std::vector<ParseContext::ChildCheck>& checks,
                             const std::string& file);
  /// The node at a child path below `root` ("" is the root), or null; a path into a node that stands
  /// for another template goes on in that template's tree.
  static const Node* find_node(const Node& root, const std::string& path);
  static bool node_holds(const Node& node, bool (*match)(const TypeInfo&));
  /// The node itself, or the root of the template it stands for.
  static const Node& content(const Node& node);
  /// Reads the file of every template this one names, and theirs, before anything is built: a broken
  /// one is refused before the copy has begun. `chain` holds the templates being resolved, since a
  /// reference that leads back to one of them would be copied without end. Returns the objects one copy
  /// makes, counted through the references; a copy that would make more than kMostObjects is refused
  /// too, since a file of a few kilobytes can name a large field thousands of times.
  std::size_t resolve_references(std::vector<const Template*>& chain) const;
  Object& build(World& world, const Spawn& spawn) const;
  /// A component to fill once the copy stands, and the root of the template it came from, which its
  /// child paths start at.
  struct Fill {
    const ComponentSpec* spec;
    Component* component;
    Object* root;
  };
  using Filled = std::vector<Fill>;
  /// The copy of one node and its subtree, inactive; the components that have fields to fill are listed.
  /// `root` is the copy of the root of the template the node belongs to (null for that root itself).
  static Object& build_node(World& world, const Node& node, Transform* parent, Object* root, Filled& filled);
  /// The copy of a root node alone, without its children, inactive.
  static Object& build_root(World& world, const Node& node, Filled& filled);
  /// Fills what `filled` lists, then puts the copy's root where `spawn` says and activates it as asked.
  static void finish_copy(World& world, Object& root, const Spawn& spawn, bool active, const Filled& filled);

  std::string path_;
  Node root_;
  std::size_t own_objects_ = 0;     // the nodes of this file's tree that are not references
  bool references_ = false;         // some node of the tree stands for another template
  Resources* resources_ = nullptr;  // set for a stand-in only
};

/// A copy of a template built ahead of need, a part per frame: its root first, then the subtree of one of
/// the root's children per step. It stays inactive and outside the scene, so no hook runs for it and no
/// search finds it, until World::instantiate of the same template places it; then only its hooks run.
class TemplateCopy {
 public:
  TemplateCopy(std::shared_ptr<const Template> asked, std::uint64_t first_frame)
      : asked_(std::move(asked)), first_frame_(first_frame) {}

  /// The template instantiate is asked for, which this copy stands in for.
  const Template& asked() const { return *asked_; }
  /// The frame whose end builds the first part.
  std::uint64_t first_frame() const { return first_frame_; }
  /// Builds the next part (reading the template's file first, or waiting for its read ahead); true once
  /// the copy is complete. Throws AssetError for a broken file.
  bool step(World& world);
  /// The complete copy, filled and placed as instantiate places a new one; its hooks run now.
  Object& place(World& world, const Spawn& spawn);
  /// The part built so far (null before the first step), for a world that drops the copy.
  Object* root() const { return root_; }

 private:
  std::shared_ptr<const Template> asked_;
  std::uint64_t first_frame_;
  std::shared_ptr<const Template> body_;  // kept while the copy is built, whatever the resources let go
  Object* root_ = nullptr;
  std::size_t next_child_ = 0;
  bool built_ = false;  // every part is there; the fills wait for place()
  Template::Filled filled_;
};

}  // namespace fh
