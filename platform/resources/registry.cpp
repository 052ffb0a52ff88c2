/*
 * Turns the JSON fields of an asset into setters, and holds the registered types they are looked
 * up in. Parsing and filling are two steps: parse_fields checks names and values against a
 * ParseContext, and the function it returns later writes them into an object with the help of a
 * Resolver. Problems found on the way go through ParseContext::fail, which throws an AssetError
 * with the file and the place reached.
 */
#include "platform/registry.h"

#include <stdexcept>

#include "ahead.h"
#include "asset_json.h"
#include "platform/object.h"
#include "platform/transform.h"

namespace fh {

// Null without a root, as when a data asset is filled, and when the path finds nothing.
Object* Resolver::object(const std::string& path) const {
  if (!root_) return nullptr;
  Transform* t = root_->transform().find(path);
  return t ? &t->object() : nullptr;
}

// Joins the segments from the outside in: "template" and "a/b" give "/template/a~1b".
std::string ParseContext::place() const {
  if (segments_.empty()) return "/";
  std::string out;
  for (const std::string& s : segments_) {
    out += '/';
    for (char c : s) {
      // JSON pointer escapes, so the place can be looked up mechanically.
      if (c == '~')
        out += "~0";
      else if (c == '/')
        out += "~1";
      else
        out += c;
    }
  }
  return out;
}

void ParseContext::fail(const std::string& problem) const {
  throw AssetError(file_, place(), problem);
}

// Only notes the reference, with the place as it is now, so that a later check can still name it.
void ParseContext::require_child(const std::string& path) {
  if (!in_template_) fail("a data asset cannot refer to objects; expected a resource path");
  child_checks_.push_back({path, place(), {}, {}});
}

void ParseContext::require_child(const std::string& path, std::function<bool(const TypeInfo&)> holds,
                                 std::string wanted) {
  // Throws outside a template, so back() below is the entry just added.
  require_child(path);
  child_checks_.back().holds = std::move(holds);
  child_checks_.back().wanted = std::move(wanted);
}

void ParseContext::require_resource(const std::string& path) {
  if (!resources_.exists(path)) fail("no asset file for the resource path '" + path + "'");
}

// On a read ahead's thread this gives the file up, since loading would touch the resource caches;
// Resources::load catches that and reads the file itself.
DataAsset* ParseContext::load_resource(const std::string& path) {
  if (ahead::stop) throw ahead::LeftForGameThread{};
  return resources_.load(path).data;
}

std::shared_ptr<const Template> ParseContext::refer(const std::string& path) {
  return resources_.on_demand(path);
}

std::function<void(void*, const Resolver&)> TypeInfo::parse_fields(const AssetValue& value,
                                                                   ParseContext& ctx) const {
  if (!value.is_object()) ctx.fail("expected an object of " + name + " fields");
  const Json& values = AssetValueAccess::json(value);
  std::vector<std::function<void(void*, const Resolver&)>> setters;
  for (auto it = values.begin(); it != values.end(); ++it) {
    auto scope = ctx.at(it.key());
    const FieldInfo* field = nullptr;
    for (const FieldInfo& f : fields)
      if (f.name == it.key()) field = &f;
    if (!field) ctx.fail(name + " has no field named '" + it.key() + "'");
    setters.push_back(field->parse(view(it.value()), ctx));
  }
  // A required field given as null passes here, because only the key is looked for.
  for (const FieldInfo& f : fields)
    if (f.required && !values.contains(f.name))
      ctx.fail("expected the field '" + f.name + "': " + name + " uses it, so it cannot be left out");
  return [setters = std::move(setters)](void* self, const Resolver& r) {
    for (const auto& set : setters) set(self, r);
  };
}

// Stands in for parse_fields when "fields" is left out, and names the required ones together, as
// in "'a', 'b'".
void TypeInfo::check_no_fields(ParseContext& ctx) const {
  std::string needed;
  for (const FieldInfo& f : fields)
    if (f.required) needed += (needed.empty() ? "'" : ", '") + f.name + "'";
  if (!needed.empty())
    ctx.fail("expected \"fields\" with " + needed + ": " + name + " uses them, so they cannot be left out");
}

// Built on the first call, so types can register during static initialization in whatever order
// their files run.
Registry& Registry::global() {
  static Registry instance;
  return instance;
}

void Registry::add(TypeInfo info) {
  if (by_name_.contains(info.name)) throw std::logic_error("type '" + info.name + "' is registered twice");
  names_.emplace(info.type, info.name);
  // The key is copied out first, because info itself is moved into the map.
  std::string name = info.name;
  by_name_.emplace(std::move(name), std::move(info));
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
  auto it = names_.find(type);
  return it == names_.end() ? nullptr : find(it->second);
}

}  // namespace fh
