#include "platform/world.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/scratch.h"
#include "platform/template.h"

namespace fh {
namespace {

// Newest last. A stepping world pushes itself again so that it is current while its hooks run.
thread_local std::vector<World*> current_worlds;

// The world is current, and what is made meanwhile takes its handles in the world's table.
struct CurrentScope {
  explicit CurrentScope(World* world) : handles(world->handles()) { current_worlds.push_back(world); }
  ~CurrentScope() { current_worlds.pop_back(); }
  HandleTable::Scope handles;
};

}  // namespace

World::World(Config config)
    : random_(config.seed),
      resources_(std::make_unique<Resources>(std::move(config.assets))),
      prefs_(config.prefs ? std::move(config.prefs) : PrefStore::open_in_memory()),
      data_dir_(std::move(config.data_dir)) {
  resources_->set_handles(handles_);
  current_worlds.push_back(this);
}

World::~World() {
  // Nothing runs any more: routines are dropped and objects freed without their hooks.
  ahead_.clear();
  for (RoutineEntry& entry : routines_)
    if (entry.handle) entry.handle.destroy();
  routines_.clear();
  calls_.clear();
  roots_.clear();
  objects_.clear();
  // Services go last: they may take themselves off the systems list as they end.
  services_.clear();
  std::erase(current_worlds, this);
}

World& World::current() {
  if (current_worlds.empty()) throw std::logic_error("no world exists on this thread");
  return *current_worlds.back();
}

World* World::current_or_null() {
  return current_worlds.empty() ? nullptr : current_worlds.back();
}

// --- Objects ------------------------------------------------------------------------------------------

Object& World::make_object(std::string name) {
  const HandleTable::Scope scope(handles_);
  auto made = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  if (!spare_component_lists_.empty()) {
    made->components_ = std::move(spare_component_lists_.back());
    spare_component_lists_.pop_back();
  }
  made->slot_ = objects_.size();
  objects_.push_back(std::move(made));
  return *objects_.back();
}

Object& World::create(std::string name, Transform* parent) {
  Object& object = make_object(std::move(name));
  object.transform_.parent_ = parent;
  if (parent)
    parent->children_.push_back(&object.transform_);
  else
    roots_.push_back(&object.transform_);
  refresh_activity(object);
  return object;
}

Object* World::find(std::string_view name) const {
  for (const auto& object : objects_)
    if (object->active_in_hierarchy_ && object->name_ == name) return object.get();
  return nullptr;
}

void World::register_component(Component& component) {
  component.index_ = components_.size();
  components_.push_back(&component);
  for (auto& list : hooked_) list.push_back(&component);
}

void World::collect_subtree(Object& root, std::vector<Object*>& out) const {
  out.push_back(&root);
  for (Transform* child : root.transform_.children_) collect_subtree(child->object(), out);
}

// Brings the cached active-in-hierarchy flags of `object`'s subtree up to date and delivers the hooks
// that the change calls for: parents first on the way up, children first on the way down.
void World::refresh_activity(Object& object) {
  const Transform* parent = object.transform_.parent_;
  const bool should = object.active_self_ && (!parent || parent->object().active_in_hierarchy_);
  if (should == object.active_in_hierarchy_) return;

  Scratch<Object*> changed_list(activity_changed_);
  std::vector<Object*>& changed = changed_list.items;
  {
    Scratch<Object*> stack(activity_stack_);
    stack.items.push_back(&object);
    while (!stack.items.empty()) {
      Object* o = stack.items.back();
      stack.items.pop_back();
      if (o != &object && !o->active_self_) continue;  // stays inactive either way, and so does its subtree
      changed.push_back(o);
      for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
        stack.items.push_back(&(*it)->object());
    }
  }
  for (Object* o : changed) o->active_in_hierarchy_ = should;

  if (should) {
    for (Object* o : changed)
      for (std::size_t i = 0; i < o->components_.size(); ++i) activate_component(*o->components_[i]);
  } else {
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
      for (const auto& c : (*it)->components_) deactivate_component(*c);
  }
}

void World::activate_component(Component& c) {
  // A hook earlier in this pass may have switched things off again; each step re-checks.
  if (c.dying_ || !c.object_->active_in_hierarchy_) return;
  if (!c.created_) {
    c.created_ = true;
    c.on_created();
  }
  if (c.live_ || !c.enabled_ || !c.object_->active_in_hierarchy_) return;
  c.live_ = true;
  if (!c.started_ && !c.start_queued_) {
    c.start_queued_ = true;
    pending_starts_.emplace_back(c);
  }
  c.on_enabled();
}

void World::deactivate_component(Component& c) {
  if (c.routines_ > 0 && (c.dying_ || !c.object_->active_in_hierarchy_)) stop_routines(c);
  if (!c.live_) return;
  c.live_ = false;
  c.on_disabled();
}

void World::reparent(Transform& child, Transform* parent) {
  if (child.parent_ == parent) {
    // Same parent: it still moves to the end of the children, as a re-parent always does.
    auto& siblings = parent ? parent->children_ : roots_;
    std::erase(siblings, &child);
    siblings.push_back(&child);
    return;
  }
  if (parent && (parent == &child || parent->is_child_of(child)))
    throw std::logic_error("cannot parent " + child.object().name() + " under its own descendant");
  std::erase(child.parent_ ? child.parent_->children_ : roots_, &child);
  child.parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(&child);
  child.invalidate();
  refresh_activity(child.object());
}

void World::destroy(Object& object) {
  if (object.destroying_) return;
  object.destroying_ = true;
  pending_destroy_.emplace_back(object);
}

void World::destroy(Object& object, float delay) {
  if (delay <= 0.0f) return destroy(object);
  timed_destroy_.push_back({Ref<Object>(object), clock_.after(delay)});
}

void World::destroy(Component& component) {
  if (component.dying_) return;
  pending_component_destroy_.emplace_back(component);
}

void World::add_system(System& system, Slot slot) {
  const auto at = std::upper_bound(systems_.begin(), systems_.end(), slot,
                                   [](Slot s, const SlottedSystem& other) { return s < other.slot; });
  systems_.insert(at, {slot, &system});
}

void World::remove_system(System& system) {
  std::erase_if(systems_, [&](const SlottedSystem& s) { return s.system == &system; });
}

void World::each_system(void (System::*hook)()) {
  // The copy reuses its storage, so walking the systems allocates nothing once the list has settled.
  system_walk_ = systems_;
  for (const SlottedSystem& walked : system_walk_)
    if (std::any_of(systems_.begin(), systems_.end(),
                    [&](const SlottedSystem& s) { return s.system == walked.system; }))
      (walked.system->*hook)();
}

// --- Scene loading ------------------------------------------------------------------------------------

void World::set_scene_builder(SceneBuilder builder) {
  scene_builder_ = std::move(builder);
  build_pending_ = true;
}

void World::load_scene() {
  unload_requested_ = true;
}

void World::build_scene() {
  build_pending_ = false;
  ++scene_loads_;
  if (scene_builder_) scene_builder_(*this);
}

void World::unload_scene() {
  unload_requested_ = false;
  std::vector<Transform*> doomed;
  for (Transform* root : roots_)
    if (!root->object().kept_on_load_) doomed.push_back(root);
  for (Transform* root : doomed) destroy(root->object());
  while (!ahead_.empty()) drop_ahead(ahead_.begin());
  sweep();
  build_pending_ = true;
}

// --- The frame ----------------------------------------------------------------------------------------

void World::step(double seconds) {
  CurrentScope scope(this);
  clock_.begin_frame(seconds);
  if (build_pending_) build_scene();
  each_system(&System::before_frame);

  const int fixed_steps = clock_.take_fixed_steps();
  run_starts();
  for (int i = 0; i < fixed_steps; ++i) {
    if (i > 0) run_starts();
    clock_.in_fixed_step_ = true;
    run_hook(0, Component::kFixedHook, [](Component& c) { c.on_fixed_step(); });
    each_system(&System::after_fixed_step);
    clock_.in_fixed_step_ = false;
  }
  run_starts();

  run_hook(1, Component::kFrameHook, [](Component& c) { c.on_frame(); });
  run_delayed_calls();
  run_routines();
  each_system(&System::frame_update);
  run_hook(2, Component::kLateHook, [](Component& c) { c.on_late_frame(); });

  each_system(&System::render);
  run_hook(3, Component::kGuiHook, [](Component& c) { c.on_gui(); });
  each_system(&System::after_gui);

  sweep();
  build_ahead_step();
  if (unload_requested_) unload_scene();
}

void World::run_starts() {
  // Starts may create more objects whose starts are due too: the list is walked until it runs dry.
  for (std::size_t i = 0; i < pending_starts_.size(); ++i) {
    Component* c = pending_starts_[i].get();
    if (!c) continue;
    c->start_queued_ = false;
    if (c->started_ || !c->live_) continue;  // re-queued when it is enabled again
    c->started_ = true;
    c->on_first_frame();
  }
  pending_starts_.clear();
}

template <class Hook>
void World::run_hook(std::size_t list_index, std::uint8_t skip_bit, Hook hook) {
  // Components added during the pass land past the count taken here and take their first step next
  // time. Components whose class turned out not to have this hook drop out of the list as it is walked.
  std::vector<Component*>& list = hooked_[list_index];
  const std::size_t count = list.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (c->skipped_ & skip_bit) continue;
    list[kept++] = c;
    if (c->live_ && c->started_) hook(*c);
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
             list.begin() + static_cast<std::ptrdiff_t>(count));
}

void World::run_delayed_calls() {
  // The list is kept in order of due time, ties in the order they were asked for, so the due calls are
  // its front. Calls asked for while these run wait for the next pass.
  const auto end = std::find_if(calls_.begin(), calls_.end(),
                                [&](const DelayedCall& call) { return call.due > clock_.ticks(); });
  Scratch<DelayedCall> due(due_calls_);
  due.items.insert(due.items.end(), std::make_move_iterator(calls_.begin()), std::make_move_iterator(end));
  calls_.erase(calls_.begin(), end);
  for (DelayedCall& call : due.items) {
    auto* target = static_cast<Behaviour*>(call.target.get());
    if (!target || target->dying_) continue;
    if (log::wanted(log::Level::Debug))
      log::debug("delayed call " + std::string(call.name) + " on " + target->object().name());
    call.call(*target);
  }
}

void World::schedule_call(Behaviour& target, std::string_view name, std::function<void(Behaviour&)> call,
                          float delay) {
  const Clock::Ticks due = clock_.after(delay);
  const auto at = std::upper_bound(calls_.begin(), calls_.end(), due,
                                   [](Clock::Ticks t, const DelayedCall& c) { return t < c.due; });
  calls_.insert(at, {Ref<Component>(target), name, std::move(call), due});
}

// --- Routines -----------------------------------------------------------------------------------------

void World::start_routine(Component& owner, Routine routine) {
  if (owner.dying_ || !owner.object_->active_in_hierarchy_) {
    log::warning("routine not started: " + owner.object_->name() + " is inactive");
    return;
  }
  routines_.push_back({routine.release(), &owner, clock_.frame_count(), clock_.ticks()});
  ++owner.routines_;
  resume(routines_.size() - 1);
}

void World::resume(std::size_t index) {
  Routine::Handle handle = routines_[index].handle;
  routines_[index].running = true;
  handle.resume();
  // The routine may have started others: the list may have moved, so the entry is looked up again.
  RoutineEntry& entry = routines_[index];
  entry.running = false;
  auto& promise = handle.promise();
  if (handle.done() || entry.stop) {
    std::exception_ptr error = promise.error;
    handle.destroy();
    entry.handle = {};
    if (!entry.stop) --entry.owner->routines_;
    if (error) std::rethrow_exception(error);
    return;
  }
  entry.frame = clock_.frame_count();
  // A wait of real seconds runs on the clock's unscaled time, so it ends at time scale 0 too.
  using Wait = Routine::promise_type::Wait;
  entry.real = promise.wait == Wait::RealSeconds;
  const Clock::Ticks now = entry.real ? clock_.unscaled_ticks() : clock_.ticks();
  entry.due = promise.wait == Wait::Frame ? now : now + Clock::to_ticks(promise.seconds);
}

void World::stop_routines(Component& owner) {
  for (RoutineEntry& entry : routines_) {
    if (!entry.handle || entry.owner != &owner || entry.stop) continue;
    --owner.routines_;
    if (entry.running) {
      entry.stop = true;  // it is on the stack right now; it ends at its next suspension
    } else {
      entry.handle.destroy();
      entry.handle = {};
    }
  }
}

void World::run_routines() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const RoutineEntry& entry = routines_[i];
    if (!entry.handle || entry.running || entry.frame >= clock_.frame_count()) continue;
    if (entry.due > (entry.real ? clock_.unscaled_ticks() : clock_.ticks())) continue;
    resume(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// --- Destruction --------------------------------------------------------------------------------------

void World::sweep() {
  for (auto it = timed_destroy_.begin(); it != timed_destroy_.end();) {
    if (it->due <= clock_.ticks()) {
      if (Object* o = it->object.get()) destroy(*o);
      it = timed_destroy_.erase(it);
    } else {
      ++it;
    }
  }
  // Destroyed hooks may destroy more; keep going until nothing is left to do.
  while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
    Scratch<Ref<Component>> components(swept_components_);
    components.items.swap(pending_component_destroy_);
    for (const Ref<Component>& ref : components.items)
      if (Component* c = ref.get()) destroy_component_now(*c);
    Scratch<Ref<Object>> objects(swept_objects_);
    objects.items.swap(pending_destroy_);
    for (const Ref<Object>& ref : objects.items)
      if (Object* o = ref.get()) destroy_now(*o);
  }
  compact();
}

void World::destroy_now(Object& object) {
  if (object.gone_) return;  // went with a parent earlier in this sweep
  Scratch<Object*> doomed_list(doomed_);
  std::vector<Object*>& doomed = doomed_list.items;
  collect_subtree(object, doomed);
  for (Object* o : doomed) {
    o->destroying_ = true;
    o->gone_ = true;
    for (const auto& c : o->components_) c->dying_ = true;
  }
  // Children before parents: disabled hooks for the whole subtree, then destroyed hooks.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    for (const auto& c : (*it)->components_) deactivate_component(*c);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    for (const auto& c : (*it)->components_)
      if (c->created_) c->on_destroyed();

  Transform& t = object.transform_;
  std::erase(t.parent_ ? t.parent_->children_ : roots_, &t);
  t.parent_ = nullptr;
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    Object* o = *it;
    for (const auto& c : o->components_) components_[c->index_] = nullptr;
    holes_ = true;
    const std::size_t slot = o->slot_;
    std::swap(objects_[slot], objects_.back());
    objects_[slot]->slot_ = slot;
    graveyard_.push_back(std::move(objects_.back()));
    objects_.pop_back();
  }
}

void World::destroy_component_now(Component& c) {
  if (c.dying_) return;
  c.dying_ = true;
  deactivate_component(c);
  if (c.created_) c.on_destroyed();
  components_[c.index_] = nullptr;
  holes_ = true;
  auto& owned = c.object_->components_;
  auto it = std::find_if(owned.begin(), owned.end(),
                         [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
  component_graveyard_.push_back(std::move(*it));
  owned.erase(it);
}

void World::compact() {
  if (!holes_) return;
  holes_ = false;
  std::erase(components_, nullptr);
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->index_ = i;
  for (auto& list : hooked_) std::erase_if(list, [](const Component* c) { return c->dying_; });
  // Only now, with no list left pointing at them, are the destroyed freed: every Ref to them reads as none.
  component_graveyard_.clear();
  for (const auto& dead : graveyard_) {
    // Components go first, as the object's own end would take them; the emptied list keeps its storage
    // for an object made later (a burst per cut crop comes and goes).
    dead->components_.clear();
    if (dead->components_.capacity() > 0 && spare_component_lists_.size() < kSpareComponentLists)
      spare_component_lists_.push_back(std::move(dead->components_));
  }
  graveyard_.clear();
  std::erase_if(pending_starts_, [](const Ref<Component>& r) { return !r; });
}

// --- Application notifications -----------------------------------------------------------------------

template <class Notify>
void World::notify_app(Notify notify) {
  CurrentScope scope(this);
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i)
    if (Component* c = components_[i]; c && c->created_ && !c->dying_ && c->object_->active_in_hierarchy_)
      notify(*c);
}

void World::app_pause(bool paused) {
  notify_app([paused](Component& c) { c.on_app_pause(paused); });
}

void World::app_quit() {
  notify_app([](Component& c) { c.on_app_quit(); });
}

}  // namespace fh
