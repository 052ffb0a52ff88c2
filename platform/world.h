#pragma once
// The running scene: its objects, the frame that drives their hooks, and the services they reach.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/behaviour.h"
#include "platform/clock.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/system.h"

namespace fh {

class Template;
class TemplateCopy;

/// Where and how an instantiated template lands.
struct Spawn {
  /// Parent of the new root; null puts it at the scene root.
  Transform* parent = nullptr;
  /// World position and rotation; without them the template's own pose applies, relative to `parent`.
  std::optional<Vec3> position;
  std::optional<Quat> rotation;
  /// Overrides the template root's active flag: false builds the copy without running any hook.
  std::optional<bool> active;
};

struct WorldConfig {
  /// Folder of the asset files; empty means no resources can be loaded.
  std::filesystem::path assets;
  /// The preference store; null gives an in-memory one.
  std::unique_ptr<PrefStore> prefs;
  std::uint64_t seed = 0;
  /// Folder for the files a run writes besides the store (the analytics log); empty keeps them in memory.
  std::filesystem::path data_dir;

  /// Assets from `folder`, everything else as it comes: what most tests and tools need.
  static WorldConfig with_assets(std::filesystem::path folder) {
    WorldConfig config;
    config.assets = std::move(folder);
    return config;
  }
};

class World {
 public:
  using Config = WorldConfig;

  World() : World(Config{}) {}
  explicit World(Config config);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world that is stepping on this thread, else the newest one alive. Game code that has no
  /// object at hand (a single-instance accessor) reaches the scene through it.
  static World& current();
  static World* current_or_null();

  // --- Scene content ------------------------------------------------------------------------------
  /// A new empty object, active, at the origin of `parent` (or of the world).
  Object& create(std::string name, Transform* parent = nullptr);
  /// Builds a copy of `tpl`; when the copy is active its created and enabled hooks have all run before
  /// this returns.
  Object& instantiate(const Template& tpl, const Spawn& spawn = {});
  /// Builds a copy of `tpl` ahead of the instantiate that will ask for it: its file (when read on
  /// demand) is read ahead from kReadAheadAfter frames on, and from kBuildAheadAfter frames on a part of
  /// the copy is built at the end of each frame, inactive and outside the scene, so no hook runs for it and
  /// nothing finds it. instantiate(*tpl) then only places it and runs its hooks, as for a copy built there
  /// and then. Nothing for a template already being built ahead.
  void build_ahead(std::shared_ptr<const Template> tpl);
  /// Time enough to read a large field's file on a slow phone, or in a run of frames unpaced; the
  /// building then waits for the read. Levels take longer than this to play.
  static constexpr std::uint64_t kBuildAheadAfter = 300;
  static constexpr std::uint64_t kReadAheadAfter = 30;
  /// Destruction takes effect at the end of the frame: disabled hooks, then destroyed hooks, children
  /// first; after that every Ref to the object, its components and its transform reads as none.
  void destroy(Object& object);
  /// Destroys `object` at the end of the first frame at least `delay` seconds of scaled time from now.
  void destroy(Object& object, float delay);
  void destroy(Component& component);

  /// The first live T on an active object, or null.
  template <class T>
  T* find() const {
    for (Component* c : components_)
      if (auto* hit = dynamic_cast<T*>(c); hit && !hit->dying_ && hit->object().active_in_hierarchy())
        return hit;
    return nullptr;
  }
  /// The first active object with this name, or null.
  Object* find(std::string_view name) const;
  const std::vector<Transform*>& roots() const { return roots_; }
  std::size_t object_count() const { return objects_.size(); }

  // --- Scene loading ------------------------------------------------------------------------------
  using SceneBuilder = std::function<void(World&)>;
  /// The builder makes the scene; it runs at the start of the next frame.
  void set_scene_builder(SceneBuilder builder);
  /// At the end of this frame every object not kept on load is destroyed (with its hooks); the builder
  /// makes the scene again at the start of the next frame.
  void load_scene();
  /// Scene loads completed so far (the first build counts).
  int scene_loads() const { return scene_loads_; }

  // --- Frame --------------------------------------------------------------------------------------
  /// One frame of `seconds` real time, in the order written out in platform/system.h.
  void step(double seconds);
  /// Application notifications, to every created component on an active object.
  void app_pause(bool paused);
  void app_quit();

  // --- Services -----------------------------------------------------------------------------------
  Clock& clock() { return clock_; }
  Random& random() { return random_; }
  Resources& resources() { return *resources_; }
  PrefStore& prefs() { return *prefs_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  /// The table this world's handles resolve through (platform/ref.h).
  HandleTable& handles() { return handles_; }
  /// `system` takes part in every frame from now on, in its slot (platform/system.h).
  void add_system(System& system, Slot slot);
  void remove_system(System& system);
  /// A platform service of this world (analytics, social, ...), made from the world on first use and
  /// kept until the world ends, after its scene objects are gone.
  template <class T>
  T& service() {
    std::shared_ptr<void>& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(*this);
    return *static_cast<T*>(slot.get());
  }

 private:
  friend class Object;
  friend class Transform;
  friend class Component;
  friend class Behaviour;
  friend class Template;
  friend class TemplateCopy;

  struct RoutineEntry {
    Routine::Handle handle;
    Component* owner;
    std::uint64_t frame;  // frame it last suspended in
    Clock::Ticks due;     // time it may resume at: scaled, or real for a wait of real seconds
    bool real = false;    // `due` is in the clock's unscaled time
    bool running = false;
    bool stop = false;  // owner went away while it was running: end it when it suspends
  };
  struct DelayedCall {
    Ref<Component> target;
    std::string_view name;  // a literal: see Behaviour::invoke
    std::function<void(Behaviour&)> call;
    Clock::Ticks due;
  };
  struct TimedDestroy {
    Ref<Object> object;
    Clock::Ticks due;
  };

  Object& make_object(std::string name);
  void register_component(Component& component);
  void refresh_activity(Object& object);
  void activate_component(Component& component);
  void deactivate_component(Component& component);
  void reparent(Transform& child, Transform* parent);
  void collect_subtree(Object& root, std::vector<Object*>& out) const;

  void start_routine(Component& owner, Routine routine);
  void resume(std::size_t index);
  void stop_routines(Component& owner);
  void schedule_call(Behaviour& target, std::string_view name, std::function<void(Behaviour&)> call,
                     float delay);

  /// Calls `hook` on every system on a copy of the list: a system may add or remove one (a service made
  /// on first use from inside a callback) while the list is walked.
  void each_system(void (System::*hook)());
  void build_scene();
  void run_starts();
  template <class Hook>
  void run_hook(std::size_t list_index, std::uint8_t skip_bit, Hook hook);
  void run_delayed_calls();
  template <class Notify>
  void notify_app(Notify notify);
  void run_routines();
  void sweep();
  /// The next part of the first copy being built ahead.
  void build_ahead_step();
  void drop_ahead(std::vector<std::unique_ptr<TemplateCopy>>::iterator at);
  void destroy_now(Object& object);
  void destroy_component_now(Component& component);
  void unload_scene();
  void compact();

  HandleTable handles_;  // first in, last out: everything below holds handles in it
  Clock clock_;
  Random random_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<PrefStore> prefs_;
  struct SlottedSystem {
    Slot slot;
    System* system;
  };
  std::vector<SlottedSystem> systems_;      // in slot order, then in the order added
  std::vector<SlottedSystem> system_walk_;  // each_system's copy of the list
  std::filesystem::path data_dir_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Transform*> roots_;
  std::vector<Component*> components_;  // in creation order; holes left by destruction until compaction
  bool holes_ = false;
  // Per frame hook (fixed, frame, late, GUI): the components that may still want it, in creation order.
  std::vector<Component*> hooked_[4];
  // Destroyed this frame, freed once nothing points at them any more.
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<std::unique_ptr<Component>> component_graveyard_;
  std::vector<Ref<Component>> pending_starts_;
  std::vector<Ref<Object>> pending_destroy_;
  std::vector<Ref<Component>> pending_component_destroy_;
  std::vector<TimedDestroy> timed_destroy_;
  std::vector<RoutineEntry> routines_;
  std::vector<DelayedCall> calls_;  // in order of due time, ties in the order asked
  // Scratch lists of the passes that run every frame (see platform/scratch.h).
  std::vector<DelayedCall> due_calls_;
  std::vector<Object*> activity_changed_, activity_stack_, doomed_;
  std::vector<Ref<Component>> swept_components_;
  std::vector<Ref<Object>> swept_objects_;
  // Emptied component lists of freed objects, for objects made later; enough for a level's worth.
  static constexpr std::size_t kSpareComponentLists = 1024;
  std::vector<std::vector<std::unique_ptr<Component>>> spare_component_lists_;

  // Copies being built ahead, in the order asked for.
  std::vector<std::unique_ptr<TemplateCopy>> ahead_;

  SceneBuilder scene_builder_;
  bool build_pending_ = false;
  bool unload_requested_ = false;
  int scene_loads_ = 0;
};

}  // namespace fh
