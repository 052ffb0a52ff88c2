#pragma once
// Scene objects and the components they carry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/recycler.h"
#include "platform/ref.h"
#include "platform/transform.h"
#include "platform/type_id.h"

namespace fh {

class Collider;
class Object;
class Physics;
class World;

/// Something attached to a scene object. The world calls its hooks at set points of the frame
/// (see World::step); a component on an inactive object, or a disabled one, gets no frame hooks.
/// A hook a class leaves alone costs nothing after its first call: the world stops calling it.
class Component : public Live {
 public:
  virtual ~Component();
  // Components come and go while the game plays (a body for each landing item, a burst for each cut):
  // their memory is recycled (platform/recycler.h). The virtual destructor hands delete the real size.
  static void* operator new(std::size_t size) { return recycler::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { recycler::release(block, size); }

  /// A new T that knows its class from the start, so that attaching it looks nothing up.
  template <class T, class... Args>
  static std::unique_ptr<T> make(Args&&... args) {
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    static_cast<Component&>(*made).type_ = &ComponentType::of<T>();
    return made;
  }

  /// Whether this component is a T: of T's class or of one derived from it, as dynamic_cast would say,
  /// but from two bits its class keeps (platform/type_id.h). For a component made by make or attached.
  template <class T>
  bool is() const {
    static_assert(std::is_base_of_v<Component, T>, "components are only ever components");
    if constexpr (std::is_same_v<T, Component>) {
      return true;
    } else {
      const std::uint32_t id = type_id<T>();
      const ComponentType::Answer answer = type_->answer(id);
      if (answer != ComponentType::Answer::Unknown) return answer == ComponentType::Answer::Yes;
      return type_->learn(id, dynamic_cast<const T*>(this) != nullptr);
    }
  }
  /// This component as a T, or null when it is none (see is).
  template <class T>
  T* as() {
    return is<T>() ? &static_cast<T&>(*this) : nullptr;
  }
  template <class T>
  const T* as() const {
    return is<T>() ? &static_cast<const T&>(*this) : nullptr;
  }

  Object& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  /// Enabled, on an object active in the hierarchy, and past its created hook.
  bool active_and_enabled() const { return live_; }

 protected:
  Component() = default;

  /// Once, when the object is first active (for a template: before instantiation returns).
  virtual void on_created() {}
  /// Each time the component becomes enabled on an active object; right after on_created the first time.
  virtual void on_enabled() {}
  virtual void on_disabled() {}
  /// Once, before the component's first fixed step or frame step.
  virtual void on_first_frame() {}
  virtual void on_fixed_step() { skip(kFixedHook); }
  virtual void on_frame() { skip(kFrameHook); }
  virtual void on_late_frame() { skip(kLateHook); }
  virtual void on_gui() { skip(kGuiHook); }
  /// At the end of the frame its object (or the component itself) was destroyed in, after on_disabled.
  virtual void on_destroyed() {}
  /// The application goes to the background (true) or comes back (false).
  virtual void on_app_pause(bool /*paused*/) {}
  virtual void on_app_quit() {}
  /// After a physics step, once per pair, when `other` starts or stops overlapping a collider this
  /// component's object has or moves as a body with (one of the two is a trigger; see Physics).
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_trigger_exit(Collider& /*other*/) {}

 private:
  friend class Object;
  friend class Physics;
  friend class Template;
  friend class World;
  static constexpr std::uint8_t kFixedHook = 1, kFrameHook = 2, kLateHook = 4, kGuiHook = 8;
  void skip(std::uint8_t hook) { skipped_ |= hook; }

  // In this order the count fills the gap after the handle, and the class record takes no extra room.
  int routines_ = 0;  // routines this component owns, so deactivation can skip the search
  Object* object_ = nullptr;
  const ComponentType* type_ = nullptr;  // the record of the class it was made as
  std::size_t index_ = 0;                // place in the world's component list
  bool enabled_ = true;
  bool created_ = false;  // on_created has run
  bool live_ = false;     // on_enabled delivered and not yet matched by on_disabled
  bool started_ = false;  // on_first_frame has run
  bool start_queued_ = false;
  bool dying_ = false;  // destroyed this frame; gone at the end of it
  std::uint8_t skipped_ = 0;
};

class Object : public Live {
 public:
  ~Object();
  // Recycled as components are.
  static void* operator new(std::size_t size) { return recycler::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { recycler::release(block, size); }

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  /// The names from the scene root down to this object, "Deck/Sell Area/CollectionPoint": for messages.
  std::string path() const;
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  bool is_static() const { return static_; }
  void set_static(bool is_static) { static_ = is_static; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  /// Activation runs created and enabled hooks parents first; deactivation runs disabled hooks children
  /// first and ends the routines of the components below.
  void set_active(bool active);

  /// Marks this root object to survive scene loads. A child is moved to the scene root first.
  void keep_on_load();
  bool kept_on_load() const { return kept_on_load_; }
  /// Destroy has been asked for; the object goes at the end of the frame.
  bool destroying() const { return destroying_; }

  /// Adds a component; on an active object its created and enabled hooks run before this returns.
  template <class T, class... Args>
  T& add(Args&&... args) {
    const HandleTable::Scope scope(handles());
    auto made = Component::make<T>(std::forward<Args>(args)...);
    T& ref = *made;
    attach(std::move(made));
    return ref;
  }
  Component& attach(std::unique_ptr<Component> component);
  /// The handle table of this object's world, where its components take their slots.
  HandleTable& handles() const;

  /// The first component of type T (or derived from it), or null.
  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (!c->dying_ && c->is<T>()) return &static_cast<T&>(*c);
    return nullptr;
  }
  /// The first T on this object or a descendant, depth first; inactive descendants only when asked.
  template <class T>
  T* get_in_children(bool include_inactive = false) {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* hit = get<T>()) return hit;
    for (Transform* child : transform_.children())
      if (T* hit = child->object().get_in_children<T>(include_inactive)) return hit;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Template;
  friend class Transform;
  Object(World& world, std::string name);

  World* world_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool static_ = false;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool kept_on_load_ = false;
  bool destroying_ = false;
  bool gone_ = false;     // destroyed in this frame's sweep, waiting to be freed
  std::size_t slot_ = 0;  // index in the world's object list
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace fh
