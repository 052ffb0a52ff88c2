#pragma once
// The type registry: how asset files name component, data-asset and record types, and how each type's
// editor-set fields are read. A behaviour declares its fields once, next to its code:
//
//   const fh::Register<Level> level_type("Level", [](auto& f) {
//     f.field("DECK", &Level::DECK);
//     f.field("collectionPoint", &Level::collectionPoint);
//   });
//
// Values are checked when the file is loaded (a wrong type is refused with its place) and applied to
// every copy; references inside a template are paths of children below the template's root.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/asset_value.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/resources.h"

namespace fh {

struct TypeInfo;

/// What a field needs when it is applied to a fresh copy: the copy's root for child paths, and the
/// resources for paths of other assets.
class Resolver {
 public:
  Resolver(Object* root, Resources* resources) : root_(root), resources_(resources) {}
  /// The object at `path` below the root ("" is the root itself); null when there is none.
  Object* object(const std::string& path) const;
  Resources& resources() const { return *resources_; }

 private:
  Object* root_;
  Resources* resources_;
};

/// The state of reading one file: where we are (for error messages) and what must be checked once the
/// whole file has been read.
class ParseContext {
 public:
  ParseContext(std::string file, Resources& resources, bool in_template)
      : file_(std::move(file)), resources_(resources), in_template_(in_template) {}

  /// The JSON pointer of the value being read.
  std::string place() const;
  [[noreturn]] void fail(const std::string& problem) const;

  /// Enters a member or element for the duration of the returned guard.
  struct Scope {
    ParseContext& ctx;
    ~Scope() { ctx.segments_.pop_back(); }
  };
  [[nodiscard]] Scope at(std::string segment) {
    segments_.push_back(std::move(segment));
    return Scope{*this};
  }
  [[nodiscard]] Scope at(std::size_t index) { return at(std::to_string(index)); }
  /// Puts the place at `segments` (names from the file's top) for the duration of the returned guard.
  struct Moved {
    ParseContext& ctx;
    std::vector<std::string> saved;
    ~Moved() { ctx.segments_.swap(saved); }
  };
  [[nodiscard]] Moved at_place(std::vector<std::string> segments) {
    segments_.swap(segments);
    return Moved{*this, std::move(segments)};
  }

  /// A child path that must exist below the template's root; checked when the tree is complete. With
  /// `holds`, the object there must also carry a component `holds` accepts (named `wanted` when not).
  void require_child(const std::string& path);
  void require_child(const std::string& path, std::function<bool(const TypeInfo&)> holds, std::string wanted);
  /// A resource path that must name an existing file; checked now.
  void require_resource(const std::string& path);
  /// The data asset at a path that require_resource has passed, loaded now (or from the cache).
  DataAsset* load_resource(const std::string& path);
  /// The template at a path that require_resource has passed, as a stand-in read when first needed.
  std::shared_ptr<const Template> refer(const std::string& path);

  /// While the returned guard lives, the templates the fields being read name are read on demand.
  struct OnDemand {
    ParseContext& ctx;
    bool was;
    ~OnDemand() { ctx.on_demand_ = was; }
  };
  [[nodiscard]] OnDemand reading_on_demand() {
    const bool was = std::exchange(on_demand_, true);
    return OnDemand{*this, was};
  }
  bool on_demand() const { return on_demand_; }

  struct ChildCheck {
    std::string path, place;
    std::function<bool(const TypeInfo&)> holds;  // empty: any object will do
    std::string wanted;
  };
  const std::vector<ChildCheck>& child_checks() const { return child_checks_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  Resources& resources_;
  bool in_template_;
  bool on_demand_ = false;
  std::vector<std::string> segments_;
  std::vector<ChildCheck> child_checks_;
};

/// Applies one parsed value to a fresh instance.
template <class T>
using Apply = std::function<void(T&, const Resolver&)>;

/// What a required field must be beyond being there, for the kinds of references (see Fields::required).
template <class T>
struct Required;

/// How a field type is read: Codec<T>::parse checks the JSON and returns what sets a T from it. The
/// general case is a registered plain record (defined below); numbers, strings, vectors, rotations,
/// references and arrays have their own.
template <class T, class = void>
struct Codec;

struct FieldInfo {
  std::string name;
  std::function<std::function<void(void*, const Resolver&)>(const AssetValue&, ParseContext&)> parse;
  /// A reference the game goes through without looking: a file that leaves it out, sets it to null or
  /// points it at something that is not what it names is refused as it loads.
  bool required = false;
};

struct TypeInfo {
  enum class Kind { Component, Asset, Record };
  Kind kind;
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> make_component;
  std::function<std::unique_ptr<DataAsset>()> make_asset;
  /// From the base pointer a factory returns to the address the field setters expect.
  std::function<void*(Component*)> component_self;
  std::function<void*(DataAsset*)> asset_self;
  std::vector<FieldInfo> fields;
  /// For a data asset: what is wrong with a filled instance as a whole, or empty when nothing is.
  std::function<std::string(const void*, Resources&)> check;
  /// For a component: throws a null pointer of its type, so that a catch can ask whether it is a T
  /// (holds_a<T>) without making one.
  void (*throw_self)() = nullptr;

  /// Reads a "fields" object into one function that fills an instance of this type.
  std::function<void(void*, const Resolver&)> parse_fields(const AssetValue& values, ParseContext& ctx) const;
  /// For a type written without a "fields" object: refuses it when it has required fields.
  void check_no_fields(ParseContext& ctx) const;
};

/// True when components of `type` are T's (T itself or a class derived from it).
template <class T>
bool holds_a(const TypeInfo& type) {
  if (!type.throw_self) return false;
  try {
    type.throw_self();
  } catch (T*) {
    return true;
  } catch (...) {
  }
  return false;
}

class Registry {
 public:
  /// Types register themselves while the program starts, before any world exists.
  static Registry& global();
  void add(TypeInfo info);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;

 private:
  std::unordered_map<std::string, TypeInfo> by_name_;
  std::unordered_map<std::type_index, std::string> names_;
};

/// Handed to a registration's declare function.
template <class T>
class Fields {
 public:
  template <class F, class C>
  requires std::is_base_of_v<C, T>
  void field(std::string name, F C::*member) {
    info_.fields.push_back(
        {std::move(name), [member](const AssetValue& value, ParseContext& ctx) {
           Apply<F> apply = Codec<F>::parse(value, ctx);
           return std::function<void(void*, const Resolver&)>(
               [member, apply](void* self, const Resolver& r) { apply(static_cast<T*>(self)->*member, r); });
         }});
  }
  /// A field the game uses without looking (a reference it goes through, a template it copies): it must
  /// be written, and name what its type says.
  template <class F, class C>
  requires std::is_base_of_v<C, T>
  void required(std::string name, F C::*member) {
    field(std::move(name), member);
    FieldInfo& info = info_.fields.back();
    info.required = true;
    info.parse = [parse = std::move(info.parse)](const AssetValue& value, ParseContext& ctx) {
      Required<F>::check(value, ctx);
      return parse(value, ctx);
    };
  }
  /// A required template, or list of them, that the game copies only now and then: each file is read
  /// when it is first copied (or read ahead), not while the file naming it is read, and check_all leaves
  /// it for then. It must be there all the same.
  template <class F, class C>
  requires std::is_base_of_v<C, T>
  void on_demand(std::string name, F C::*member) {
    required(std::move(name), member);
    FieldInfo& info = info_.fields.back();
    info.parse = [parse = std::move(info.parse)](const AssetValue& value, ParseContext& ctx) {
      auto scope = ctx.reading_on_demand();
      return parse(value, ctx);
    };
  }
  /// A data asset's check of its filled fields together: `problem` returns what is wrong, in words for
  /// the author, or empty. A file whose asset fails it is refused like a file with a wrong field.
  /// `problem` may also take the resources, to ask whether the files the asset names are there.
  template <class Problem>
  void check(Problem problem) {
    if constexpr (std::is_invocable_v<Problem, const T&, Resources&>)
      info_.check = [problem = std::move(problem)](const void* self, Resources& resources) -> std::string {
        return problem(*static_cast<const T*>(self), resources);
      };
    else
      info_.check = [problem = std::move(problem)](const void* self, Resources&) -> std::string {
        return problem(*static_cast<const T*>(self));
      };
  }
  TypeInfo& info_;
};

/// Registers T under `name`: a component, a data asset, or (anything else) a plain record.
template <class T>
struct Register {
  explicit Register(std::string name, std::function<void(Fields<T>&)> declare = {}) {
    TypeInfo info{
        TypeInfo::Kind::Record, std::move(name), std::type_index(typeid(T)), {}, {}, {}, {}, {}, {}};
    if constexpr (std::is_base_of_v<Component, T>) {
      info.kind = TypeInfo::Kind::Component;
      info.make_component = [] { return std::unique_ptr<Component>(Component::make<T>()); };
      info.component_self = [](Component* c) -> void* { return static_cast<T*>(c); };
      info.throw_self = [] { throw static_cast<T*>(nullptr); };
    } else if constexpr (std::is_base_of_v<DataAsset, T>) {
      info.kind = TypeInfo::Kind::Asset;
      info.make_asset = [] { return std::unique_ptr<DataAsset>(new T()); };
      info.asset_self = [](DataAsset* a) -> void* { return static_cast<T*>(a); };
    }
    if (declare) {
      Fields<T> fields{info};
      declare(fields);
    }
    Registry::global().add(std::move(info));
  }
};

// --- Codecs -------------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static Apply<bool> parse(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_bool()) ctx.fail("expected true or false");
    const bool v = j.as_bool();
    return [v](bool& out, const Resolver&) { out = v; };
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Apply<T> parse(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_whole()) ctx.fail("expected a whole number");
    const bool fits = j.is_unsigned()
                          ? j.as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                          : j.as_int() >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                j.as_int() <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
    if (!fits)
      ctx.fail("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
               std::to_string(std::numeric_limits<T>::max()));
    const T v = j.is_unsigned() ? static_cast<T>(j.as_uint()) : static_cast<T>(j.as_int());
    return [v](T& out, const Resolver&) { out = v; };
  }
};

/// A number of an asset file as a T; one that T cannot hold (1e300 for a float) is refused rather than
/// read as an infinity that would spread through every matrix it meets.
template <class T>
T number_as(const AssetValue& j, ParseContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number");
  const auto v = j.as_number();
  if (!(std::abs(v) <= std::numeric_limits<T>::max()))
    ctx.fail(std::string("expected a number between -") +
             (sizeof(T) == 4 ? "3.4e38 and 3.4e38" : "1.8e308 and 1.8e308"));
  return static_cast<T>(v);
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Apply<T> parse(const AssetValue& j, ParseContext& ctx) {
    const T v = number_as<T>(j, ctx);
    return [v](T& out, const Resolver&) { out = v; };
  }
};

template <>
struct Codec<std::string> {
  static Apply<std::string> parse(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string");
    std::string v = j.as_string();
    return [v](std::string& out, const Resolver&) { out = v; };
  }
};

/// Names of an enumeration's values as asset files write them, in the order of the values (0, 1, ...).
/// Specialise it next to the enumeration:
///   template <> struct EnumNames<Label::Align> { static constexpr std::string_view names[] = {...}; };
template <class T>
struct EnumNames;

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static Apply<T> parse(const AssetValue& j, ParseContext& ctx) {
    std::string expected;
    const auto& names = EnumNames<T>::names;
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (j.is_string() && j.as_string() == names[i]) {
        const T v = static_cast<T>(i);
        return [v](T& out, const Resolver&) { out = v; };
      }
      expected += (i == 0 ? "\"" : ", \"") + std::string(names[i]) + "\"";
    }
    ctx.fail("expected one of " + expected);
  }
};

/// Reads an array of exactly N numbers.
template <int N>
glm::vec<N, float> parse_numbers(const AssetValue& j, ParseContext& ctx) {
  if (!j.is_array() || j.size() != N) ctx.fail("expected an array of " + std::to_string(N) + " numbers");
  glm::vec<N, float> v;
  for (int i = 0; i < N; ++i) {
    auto scope = ctx.at(static_cast<std::size_t>(i));
    v[i] = number_as<float>(j[i], ctx);
  }
  return v;
}

template <int N>
struct Codec<glm::vec<N, float>> {
  static Apply<glm::vec<N, float>> parse(const AssetValue& j, ParseContext& ctx) {
    const auto v = parse_numbers<N>(j, ctx);
    return [v](glm::vec<N, float>& out, const Resolver&) { out = v; };
  }
};

/// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct Codec<Quat> {
  static Apply<Quat> parse(const AssetValue& j, ParseContext& ctx) {
    const Quat q = euler(parse_numbers<3>(j, ctx));
    return [q](Quat& out, const Resolver&) { out = q; };
  }
};

/// A path string, or null for none.
inline std::string parse_path(const AssetValue& j, ParseContext& ctx) {
  if (j.is_null()) return {};
  if (!j.is_string()) ctx.fail("expected a path string or null");
  return j.as_string();
}

template <class T>
struct Codec<Ref<T>> {
  static Apply<Ref<T>> parse(const AssetValue& j, ParseContext& ctx) {
    std::string path = parse_path(j, ctx);
    if (j.is_null()) return [](Ref<T>& out, const Resolver&) { out = nullptr; };
    if constexpr (std::is_base_of_v<DataAsset, T>) {
      ctx.require_resource(path);
      return [path](Ref<T>& out, const Resolver& r) { out = r.resources().template load<T>(path); };
    } else {
      ctx.require_child(path);
      return [path](Ref<T>& out, const Resolver& r) {
        Object* o = r.object(path);
        if constexpr (std::is_same_v<T, Object>)
          out = o;
        else if constexpr (std::is_same_v<T, Transform>)
          out = o ? &o->transform() : nullptr;
        else
          out = o ? o->get<T>() : nullptr;
      };
    }
  }
};

template <>
struct Codec<std::shared_ptr<const Template>> {
  static Apply<std::shared_ptr<const Template>> parse(const AssetValue& j, ParseContext& ctx) {
    std::string path = parse_path(j, ctx);
    if (!path.empty()) ctx.require_resource(path);
    if (!path.empty() && ctx.on_demand())
      return
          [named = ctx.refer(path)](std::shared_ptr<const Template>& out, const Resolver&) { out = named; };
    // Loaded when applied (and then from the cache), so templates may name each other.
    return [path](std::shared_ptr<const Template>& out, const Resolver& r) {
      out = path.empty() ? nullptr : r.resources().load_template(path);
    };
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static Apply<std::vector<T>> parse(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_array()) ctx.fail("expected an array");
    std::vector<Apply<T>> items;
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto scope = ctx.at(i);
      items.push_back(Codec<T>::parse(j[i], ctx));
    }
    return [items](std::vector<T>& out, const Resolver& r) {
      out.assign(items.size(), T{});
      for (std::size_t i = 0; i < items.size(); ++i) items[i](out[i], r);
    };
  }
};

/// Any other class type is a registered plain record, written as an object of its fields.
template <class T, class>
struct Codec {
  static_assert(std::is_class_v<T> && std::is_default_constructible_v<T>, "no way to read this field type");
  static Apply<T> parse(const AssetValue& j, ParseContext& ctx) {
    const TypeInfo* info = Registry::global().find(std::type_index(typeid(T)));
    if (!info || info->kind != TypeInfo::Kind::Record) ctx.fail("this field's record type is not registered");
    auto fill = info->parse_fields(j, ctx);
    return [fill](T& out, const Resolver& r) { fill(&out, r); };
  }
};

// --- Required references ------------------------------------------------------------------------------

template <class T>
struct Required<Ref<T>> {
  static void check(const AssetValue& j, ParseContext& ctx) {
    if (j.is_null()) ctx.fail("expected a path: the game uses this reference, so it cannot be null");
    if (!j.is_string()) return;  // the codec names what is wrong
    const std::string path = j.as_string();
    if constexpr (std::is_base_of_v<DataAsset, T>) {
      ctx.require_resource(path);
      if (!dynamic_cast<T*>(ctx.load_resource(path))) ctx.fail("'" + path + "' holds no " + type_name());
    } else if constexpr (!std::is_same_v<T, Object> && !std::is_same_v<T, Transform>) {
      ctx.require_child(path, holds_a<T>, type_name());
    }
  }
  static std::string type_name() {
    const TypeInfo* info = Registry::global().find(std::type_index(typeid(T)));
    return info ? info->name : "component of the kind this reference names";
  }
};

template <class T>
struct Required<std::vector<Ref<T>>> {
  static void check(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_array()) return;
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto scope = ctx.at(i);
      Required<Ref<T>>::check(j[i], ctx);
    }
  }
};

template <>
struct Required<std::shared_ptr<const Template>> {
  static void check(const AssetValue& j, ParseContext& ctx) {
    if (j.is_null() || (j.is_string() && j.as_string().empty()))
      ctx.fail("expected a template's path: the game copies it, so it cannot be null");
  }
};

template <>
struct Required<std::vector<std::shared_ptr<const Template>>> {
  static void check(const AssetValue& j, ParseContext& ctx) {
    if (!j.is_array()) return;
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto scope = ctx.at(i);
      Required<std::shared_ptr<const Template>>::check(j[i], ctx);
    }
  }
};

}  // namespace fh
