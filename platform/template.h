#pragma once
// An object template: a stored object tree with typed components, copied into the scene on demand.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/registry.h"

namespace fh {

class Object;
class World;
struct Spawn;

class Template {
 public:
  /// The resource path it was loaded from.
  const std::string& path() const { return path_; }
  /// The root object's name and active flag.
  const std::string& name() const { return root_.name; }
  bool active() const { return root_.active; }

  /// True when the root object carries a T (or a component of a class derived from it): what a data
  /// asset's check asks of the templates it names, before any copy is made.
  template <class T>
  bool root_holds() const {
    for (const ComponentSpec& spec : root_.components)
      if (holds_a<T>(*spec.type)) return true;
    return false;
  }

  /// Reads the "template" member of an asset file. Throws AssetError.
  static std::shared_ptr<const Template> parse(std::string path, const AssetValue& tree, ParseContext& ctx);

 private:
  friend class World;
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
    std::vector<ComponentSpec> components;
    std::vector<Node> children;
  };

  static Node parse_node(const AssetValue& j, ParseContext& ctx);
  /// The node at a child path below `root` ("" is the root), or null.
  static const Node* find_node(const Node& root, const std::string& path);
  Object& build(World& world, const Spawn& spawn) const;
  /// The copy of one node and its subtree, inactive; the components that have fields to fill are listed.
  using Filled = std::vector<std::pair<const ComponentSpec*, Component*>>;
  static Object& build_node(World& world, const Node& node, Transform* parent, Filled& filled);

  std::string path_;
  Node root_;
};

}  // namespace fh
