/*
 * Turns a template's JSON tree into a checked tree of nodes, then makes copies of that tree as
 * live objects in a world. A parse yields nodes whose component lists may be shared between nodes,
 * and a node may stand for another template, which is looked up through body() when its content is
 * needed. A build runs in a fixed order: references are resolved, objects and components are made
 * while the fills they need are collected, the root is linked and placed, the fields are filled,
 * and activation comes last. The same work can also be spread over frames: the world keeps a list
 * of copies under way, advances the front one a step at a time, and hands a copy over when its
 * template is instantiated.
 */
#include "platform/template.h"

#include <algorithm>
#include <set>

#include "ahead.h"
#include "asset_json.h"
#include "platform/scratch.h"
#include "platform/world.h"

namespace fh {
namespace {

const std::set<std::string> kNodeKeys = {"name",     "tag",      "layer", "active",     "static",
                                         "position", "rotation", "scale", "components", "children"};
const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};
// A node that stands for another template takes its components, children, tag, layer and static flag
// from it.
const std::set<std::string> kReferenceKeys = {"name", "template", "active", "position", "rotation", "scale"};

// The set keeps its names sorted, so the message lists them alphabetically: for a component,
// "enabled, fields, type". The scope is opened on the offending key so that the error's place
// points at it.
void check_keys(const Json& j, const std::set<std::string>& allowed, ParseContext& ctx) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (allowed.contains(it.key())) continue;
    std::string expected;
    for (const std::string& k : allowed) expected += (expected.empty() ? "" : ", ") + k;
    auto scope = ctx.at(it.key());
    ctx.fail("unknown key '" + it.key() + "'; expected one of " + expected);
  }
}

// An absent key gives the fallback without touching the codec. Otherwise the codec parses the
// value into a callable, which is run at once to write it into `value`. The resolver is empty
// because no object exists yet at parse time, so this suits only plain values that refer to no
// object.
template <class T>
T read(const Json& j, const char* key, T fallback, ParseContext& ctx) {
  if (!j.contains(key)) return fallback;
  auto scope = ctx.at(key);
  T value = fallback;
  Codec<T>::parse(view(j[key]), ctx)(value, Resolver(nullptr, nullptr));
  return value;
}

// Appends what `j` holds to `out` so that two values give the same bytes exactly when they read alike:
// each value's kind and then its bits (1 and 1.0 are of two kinds, 0.0 and -0.0 two patterns of bits),
// every name and text after its length, an object's names in their order.
void append_exactly(const Json& j, std::string& out) {
  const auto append = [&](const auto& bits) {
    out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  };
  // Without the length, the texts "ab", "c" and "a", "bc" would give the same bytes.
  const auto append_text = [&](const std::string& text) {
    append(text.size());
    out += text;
  };
  out.push_back(static_cast<char>(j.type()));
  switch (j.type()) {
    case Json::value_t::object:
      // The count marks where a container ends. Without it, [[1], 2] and [[1, 2]] would both come
      // out as array, array, 1, 2.
      append(j.size());
      for (auto it = j.begin(); it != j.end(); ++it) {
        append_text(it.key());
        append_exactly(it.value(), out);
      }
      break;
    case Json::value_t::array:
      append(j.size());
      for (const Json& item : j) append_exactly(item, out);
      break;
    case Json::value_t::string:
      append_text(j.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      out.push_back(j.get<bool>() ? 1 : 0);
      break;
    case Json::value_t::number_integer:
      append(j.get<std::int64_t>());
      break;
    // The JSON parser makes 1 an unsigned number and -1 a signed one, so both integer kinds turn
    // up in ordinary files.
    case Json::value_t::number_unsigned:
      append(j.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      append(j.get<double>());
      break;
    default:  // null; a parse makes neither binary nor discarded values
      break;
  }
}

}  // namespace

// A null list means a node without "components", or one that stands for another template. Both get
// the one static empty list, so callers can loop without a null check.
const std::vector<Template::ComponentSpec>& Template::specs(const Node& node) {
  static const std::vector<ComponentSpec> none;
  return node.components ? *node.components : none;
}

// `references` is only ever raised here, so one flag can be carried across many nodes.
// `read_children` holds this node's children when they were parsed beforehand, and is moved from.
// `lists` remembers component lists by their exact content, and may be null.
Template::Node Template::parse_node(const AssetValue& value, ParseContext& ctx, bool& references,
                                    std::vector<Node>* read_children, ComponentLists* lists) {
  // Checked once per node, so a parse that is no longer wanted ends within a node's work and not
  // at the end of the file.
  ahead::check_stop();
  const Json& j = AssetValueAccess::json(value);
  if (!j.is_object()) ctx.fail("expected an object node with a name");
  // The mere presence of "template" decides the kind of node, so a node with both "template" and
  // "components" is refused by the key check as having an unknown key 'components'.
  const bool reference = j.contains("template");
  check_keys(j, reference ? kReferenceKeys : kNodeKeys, ctx);
  Node node;
  if (!j.contains("name")) ctx.fail("expected a \"name\"");
  node.name = read<std::string>(j, "name", "", ctx);
  // The member's own initial value is passed as the fallback, so the defaults are stated in one
  // place, the Node type. In a reference node, "tag", "layer" and "static" have already been
  // refused, and those members keep their defaults.
  node.tag = read<std::string>(j, "tag", node.tag, ctx);
  node.layer = read<int>(j, "layer", node.layer, ctx);
  node.active = read<bool>(j, "active", node.active, ctx);
  node.is_static = read<bool>(j, "static", node.is_static, ctx);
  node.position = read<Vec3>(j, "position", node.position, ctx);
  node.rotation = read<Quat>(j, "rotation", node.rotation, ctx);
  node.scale = read<Vec3>(j, "scale", node.scale, ctx);
  // find_node would split a name such as "Arm/Hand" into a child "Arm" with a child "Hand", and so
  // could never reach a node called that.
  if (node.name.find('/') != std::string::npos) {
    auto scope = ctx.at("name");
    ctx.fail("a name cannot contain '/', which separates the names of a path");
  }
  if (reference) {
    auto scope = ctx.at("template");
    const Json& path = j["template"];
    if (!path.is_string() || path.get_ref<const std::string&>().empty())
      ctx.fail("expected the resource path of the template this node stands for");
    ctx.require_resource(path.get<std::string>());
    // Only the link is kept. Whether a chain of such links leads back to its start is found by
    // resolve_references, before a copy is built.
    node.reference = ctx.refer(path.get<std::string>());
    references = true;
    return node;
  }

  if (j.contains("components")) {
    auto scope = ctx.at("components");
    const Json& list = j["components"];
    // Written alike, read alike: the key tells apart what would read differently (1 and 1.0).
    std::string key;
    if (lists) {
      append_exactly(list, key);
      // On a hit the node shares the list parsed earlier and skips the parse below. Sharing is
      // sound because the list is const once made.
      if (const auto found = lists->find(key); found != lists->end()) node.components = found->second;
    }
    // Still null on a miss or when no lists are kept. A list is stored only after it has parsed in
    // full, so a faulty one fails here each time it is met.
    if (!node.components) {
      if (!list.is_array()) ctx.fail("expected an array of components");
      std::vector<ComponentSpec> made;
      made.reserve(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        auto item = ctx.at(i);
        const Json& c = list[i];
        if (!c.is_object()) ctx.fail("expected a component object with a \"type\"");
        check_keys(c, kComponentKeys, ctx);
        if (!c.contains("type") || !c["type"].is_string()) ctx.fail("expected a \"type\" naming a component");
        const std::string type = c["type"].get<std::string>();
        const TypeInfo* info = Registry::global().find(type);
        if (!info || info->kind != TypeInfo::Kind::Component) {
          auto at_type = ctx.at("type");
          ctx.fail("unknown component type '" + type + "'");
        }
        // The fill stays empty unless "fields" is given, and a build then records nothing to fill
        // for the component.
        ComponentSpec spec{info, read<bool>(c, "enabled", true, ctx), {}};
        if (c.contains("fields")) {
          auto at_fields = ctx.at("fields");
          spec.fill = info->parse_fields(view(c["fields"]), ctx);
        } else {
          info->check_no_fields(ctx);
        }
        made.push_back(std::move(spec));
      }
      node.components = std::make_shared<const std::vector<ComponentSpec>>(std::move(made));
      if (lists) lists->emplace(std::move(key), node.components);
    }
  }
  if (j.contains("children")) {
    auto scope = ctx.at("children");
    const Json& list = j["children"];
    if (!list.is_array()) ctx.fail("expected an array of child nodes");
    // The cut text still holds "children": [], so this branch is reached while the loop below
    // finds nothing to add. The children already read are the whole list.
    if (read_children) node.children = std::move(*read_children);
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto item = ctx.at(i);
      // Children read beforehand belong to the node above alone, hence the null. The component
      // lists are passed down, so that equal lists anywhere in the tree are shared.
      node.children.push_back(parse_node(view(list[i]), ctx, references, nullptr, lists));
    }
  }
  return node;
}

// One hop is enough: parse_tree refuses a template whose root is itself a reference, so the root
// reached here holds its own components and children.
const Template::Node& Template::content(const Node& node) {
  return node.reference ? node.reference->body().root_ : node;
}

// Searches depth first and stops at the first match. It does not look through references: a node
// that stands for another template has neither components nor children of its own, so it counts as
// holding nothing.
bool Template::node_holds(const Node& node, bool (*match)(const TypeInfo&)) {
  for (const ComponentSpec& spec : specs(node))
    if (match(*spec.type)) return true;
  for (const Node& child : node.children)
    if (node_holds(child, match)) return true;
  return false;
}

// Walks down one name at a time, and an empty path gives the root itself. Among children of the
// same name the first in file order wins. The walk passes through references, but the node
// returned may itself be one, so a caller that wants its components must go through content().
const Template::Node* Template::find_node(const Node& root, const std::string& path) {
  const Node* at = &root;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::string_view name = take_path_name(rest);
    const Node* next = nullptr;
    for (const Node& child : content(*at).children)
      if (child.name == name) {
        next = &child;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

std::shared_ptr<const Template> Template::parse(std::string path, const AssetValue& tree, ParseContext& ctx) {
  return parse_tree(std::move(path), tree, ctx, nullptr, false);
}

std::shared_ptr<const Template> Template::parse_tree(std::string path, const AssetValue& tree,
                                                     ParseContext& ctx, std::vector<Node>* root_children,
                                                     bool references, ComponentLists* lists) {
  auto tpl = std::shared_ptr<Template>(new Template());
  tpl->path_ = std::move(path);
  // Starts from the caller's value because nodes parsed earlier, apart from this tree, may already
  // have held a reference that parse_node will not see again here.
  tpl->references_ = references;
  {
    auto scope = ctx.at("template");
    tpl->root_ = parse_node(tree, ctx, tpl->references_, root_children, lists);
    // content() and the builders rely on this rule, as they take a template's root to be a node
    // with content of its own.
    if (tpl->root_.reference) ctx.fail("the root of a template cannot stand for another template");
  }
  // Counts the objects this file makes by itself. A root with two plain children and one reference
  // counts 3: the reference is left out because resolve_references adds the whole of the template
  // it names.
  std::vector<const Node*> stack{&tpl->root_};
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    if (node->reference) continue;
    ++tpl->own_objects_;
    for (const Node& child : node->children) stack.push_back(&child);
  }
  // Left until last because the checks gathered while fields were parsed name paths that may lie
  // anywhere in the finished tree.
  check_children(tpl->root_, ctx.child_checks(), ctx.file());
  return tpl;
}

void Template::check_children(const Node& root, const std::vector<ParseContext::ChildCheck>& checks,
                              const std::string& file) {
  for (const ParseContext::ChildCheck& check : checks) {
    const Node* node = find_node(root, check.path);
    if (!node)
      throw AssetError(file, check.place,
                       "no object at the path '" + check.path + "' below the template's root");
    // A check without a predicate asks only that the object exists.
    if (!check.holds) continue;
    bool held = false;
    for (const ComponentSpec& spec : specs(content(*node))) held = held || check.holds(*spec.type);
    if (!held)
      throw AssetError(file, check.place,
                       "the object at the path '" + check.path + "' has no " + check.wanted +
                           ", which the game uses through this reference");
  }
}

// Holds just a path and where to load it from, with an empty root. A set `resources_` is what
// marks it out for body(), so its own nodes must not be read directly. The resources are held by
// plain pointer and must outlive it.
std::shared_ptr<const Template> Template::stand_in(std::string path, Resources& resources) {
  auto tpl = std::shared_ptr<Template>(new Template());
  tpl->path_ = std::move(path);
  tpl->resources_ = &resources;
  return tpl;
}

const Template& Template::body() const {
  if (!resources_) return *this;
  const std::shared_ptr<const Template> loaded = resources_->load_template(path_);
  if (!loaded)
    throw AssetError(resources_->file_of(path_).string(), "/",
                     "the file is gone: it was there when the files naming it were read");
  return *loaded;
}

std::size_t Template::resolve_references(std::vector<const Template*>& chain) const {
  // With no references the count from the parse is the answer, and such a template cannot be part
  // of a loop, so it need not join the chain.
  if (!references_) return own_objects_;
  chain.push_back(this);
  std::size_t objects = own_objects_;
  std::vector<const Node*> stack{&root_};
  while (!stack.empty()) {
    const Node* node = stack.back();
    stack.pop_back();
    if (const Template* named = node->reference.get()) {
      const Template& next = named->body();
      if (std::find(chain.begin(), chain.end(), &next) != chain.end())
        throw AssetError(named->resources_->file_of(named->path_).string(), "/template",
                         "a node in it stands for a template that leads back to this one");
      // Counted as it goes, so that a file naming a large field thousands of times stops at once.
      objects += next.resolve_references(chain);
      if (objects > kMostObjects)
        throw AssetError(named->resources_->file_of(path_).string(), "/template",
                         "a copy of it would make more than " + std::to_string(kMostObjects) +
                             " objects, counting those of the templates its nodes stand for");
    }
    for (const Node& child : node->children) stack.push_back(&child);
  }
  // Taken off again so that the same template may be named by two siblings; only one that is still
  // being expanded means a loop.
  chain.pop_back();
  return objects;
}

// A null `root` means the node starts a copy of its own and becomes the root its fills are
// resolved against. Nested templates are built that way, so their fields look up paths within
// their own copy and not in the one around them. References must have been resolved beforehand,
// since a loop would recurse without end.
Object& Template::build_node(World& world, const Node& node, Transform* parent, Object* root,
                             Filled& filled) {
  if (node.reference) {
    // The other template's copy, in this node's place and under its name.
    Object& o = build_node(world, node.reference->body().root_, parent, nullptr, filled);
    // Only what a reference node may write is replaced. Tag, layer, static flag, components and
    // children stay as the other template gave them.
    o.name_ = node.name;
    o.active_self_ = node.active;
    o.transform_.local_position_ = node.position;
    o.transform_.local_rotation_ = node.rotation;
    o.transform_.local_scale_ = node.scale;
    return o;
  }
  Object& o = world.make_object(node.name);
  if (!root) root = &o;
  o.tag_ = node.tag;
  o.layer_ = node.layer;
  o.static_ = node.is_static;
  o.active_self_ = node.active;
  o.transform_.local_position_ = node.position;
  o.transform_.local_rotation_ = node.rotation;
  o.transform_.local_scale_ = node.scale;
  o.transform_.parent_ = parent;
  if (parent) parent->children_.push_back(&o.transform_);
  o.components_.reserve(specs(node).size());
  for (const ComponentSpec& spec : specs(node)) {
    std::unique_ptr<Component> made = spec.type->make_component();
    made->enabled_ = spec.enabled;
    Component& c = o.attach(std::move(made));  // the copy is inactive: no hooks yet
    // Fields are not filled yet because they may refer to objects that come later in the tree. The
    // entry points at the spec, so the template must stay alive until finish_copy has run.
    if (spec.fill) filled.push_back({&spec, &c, root});
  }
  o.transform_.children_.reserve(node.children.size());
  for (const Node& child : node.children) build_node(world, child, &o.transform_, root, filled);
  return o;
}

// Does for the top node what build_node does, but leaves out the children, which
// TemplateCopy::step adds one subtree at a time.
Object& Template::build_root(World& world, const Node& node, Filled& filled) {
  Object& o = world.make_object(node.name);
  o.tag_ = node.tag;
  o.layer_ = node.layer;
  o.static_ = node.is_static;
  // Inactive from the start, since the copy may stay unfinished for many frames. The template's
  // own flag is applied by finish_copy.
  o.active_self_ = false;
  o.transform_.local_position_ = node.position;
  o.transform_.local_rotation_ = node.rotation;
  o.transform_.local_scale_ = node.scale;
  o.components_.reserve(specs(node).size());
  for (const ComponentSpec& spec : specs(node)) {
    std::unique_ptr<Component> made = spec.type->make_component();
    made->enabled_ = spec.enabled;
    Component& c = o.attach(std::move(made));
    if (spec.fill) filled.push_back({&spec, &c, &o});
  }
  o.transform_.children_.reserve(node.children.size());
  return o;
}

void Template::finish_copy(World& world, Object& root, const Spawn& spawn, bool active,
                           const Filled& filled) {
  root.transform_.parent_ = spawn.parent;
  (spawn.parent ? spawn.parent->children_ : world.roots_).push_back(&root.transform_);
  // A position or rotation in the spawn replaces the template's. They are set after the parent is
  // linked, through the setters and not by writing the local values directly.
  if (spawn.position) root.transform_.set_position(*spawn.position);
  if (spawn.rotation) root.transform_.set_rotation(*spawn.rotation);
  const HandleTable::Scope handles(world.handles());
  // By now the whole tree stands, so each resolver can reach any object below its root.
  for (const Fill& fill : filled)
    fill.spec->fill(fill.spec->type->component_self(fill.component), Resolver(fill.root, &world.resources()));
  root.set_active(active);
}

Object& Template::build(World& world, const Spawn& spawn) const {
  const Template& tpl = body();
  {
    std::vector<const Template*> chain;
    // Done before anything is made, so a loop or an oversized copy throws without leaving half a
    // copy in the world.
    tpl.resolve_references(chain);
  }
  const HandleTable::Scope handles(world.handles());
  // Templates are built every few frames of play (a burst per cut crop): the list of components to
  // fill keeps its storage from one build to the next. Each thread builds its own world's copies.
  static thread_local Filled spare;
  Scratch<Fill> filled(spare);
  // The root stays inactive until every field is filled, so hooks see a complete copy.
  Object& root = build_node(world, tpl.root_, nullptr, nullptr, filled.items);
  root.active_self_ = false;
  // The flag is taken from the template, as the object's own was just set to false. A value in the
  // spawn wins over it.
  finish_copy(world, root, spawn, spawn.active.value_or(tpl.root_.active), filled.items);
  return root;
}

// Does one part per call and returns true once none is left. With three top children, the first
// call makes the root, the next three add a child each, and the fifth returns true.
bool TemplateCopy::step(World& world) {
  if (built_) return true;
  if (!body_) {
    // The pointer is kept for the life of the copy because the collected fills point into this
    // template's specs across frames.
    body_ = asked_->parsed() ? asked_ : world.resources().load_template(asked_->path());
    if (!body_) asked_->body();  // says the file is gone
    std::vector<const Template*> chain;
    body_->resolve_references(chain);
  }
  const HandleTable::Scope handles(world.handles());
  const Template::Node& top = body_->root_;
  if (!root_) {
    // The root alone: its children come one subtree per step.
    root_ = &Template::build_root(world, top, filled_);
    return false;
  }
  if (next_child_ < top.children.size()) {
    // The copy's root is passed along, so that fills in this subtree resolve just as they would in
    // a build done in one go.
    Template::build_node(world, top.children[next_child_++], &root_->transform(), root_, filled_);
    return false;
  }
  built_ = true;
  return true;
}

// Whatever parts are missing are built now, all in this call, so a copy asked for early is still
// complete. The spawn is applied only here, since it was not known while the parts were being
// made.
Object& TemplateCopy::place(World& world, const Spawn& spawn) {
  while (!step(world)) {
  }
  Template::finish_copy(world, *root_, spawn, spawn.active.value_or(body_->root_.active), filled_);
  return *root_;
}

Object& World::instantiate(const Template& tpl, const Spawn& spawn) {
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it)
    if (&(*it)->asked() == &tpl) {
      // Taken off the list before it is placed: placing activates the copy, and a hook that
      // instantiates or asks for another template would change `ahead_` under the iterator.
      const std::unique_ptr<TemplateCopy> copy = std::move(*it);
      ahead_.erase(it);
      return copy->place(*this, spawn);
    }
  return tpl.build(*this, spawn);
}

// Keeps at most one waiting copy per template, matched by address; asking again before it is used
// changes nothing, not even its first frame.
void World::build_ahead(std::shared_ptr<const Template> tpl) {
  if (!tpl) return;
  for (const auto& copy : ahead_)
    if (&copy->asked() == tpl.get()) return;
  ahead_.push_back(std::make_unique<TemplateCopy>(std::move(tpl), clock_.frame_count() + kBuildAheadAfter));
}

void World::build_ahead_step() {
  if (ahead_.empty()) return;
  TemplateCopy& copy = *ahead_.front();
  // The file is read once the frames that asked have passed (a launch's are its busiest), on a thread of
  // its own. Parts are built at the same frames however long the reading takes, so that a replay builds
  // them where the recorded run did.
  if (clock_.frame_count() + kBuildAheadAfter - kReadAheadAfter == copy.first_frame() &&
      !copy.asked().parsed())
    resources_->read_ahead(copy.asked().path());
  // For a template asked for at frame 100, reading starts at frame 100 + kReadAheadAfter and the
  // first part is built no sooner than frame 100 + kBuildAheadAfter.
  if (clock_.frame_count() < copy.first_frame()) return;
  try {
    // A finished copy moves to the back and waits there to be instantiated, so [A, B, C] becomes
    // [B, C, A] and B gets the next step.
    if (copy.step(*this) && ahead_.size() > 1) std::rotate(ahead_.begin(), ahead_.begin() + 1, ahead_.end());
  } catch (const AssetError&) {
    // The copy instantiate asks for later meets the same fault and says so there.
    drop_ahead(ahead_.begin());
  }
}

// The root is null when the fault came before any object was made, as when the file could not be
// loaded. Otherwise the unfinished copy has to be destroyed, as nothing will place it once its
// entry is gone.
void World::drop_ahead(std::vector<std::unique_ptr<TemplateCopy>>::iterator at) {
  if (Object* root = (*at)->root()) destroy(*root);
  ahead_.erase(at);
}

}  // namespace fh
