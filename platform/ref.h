#pragma once
// Liveness-checked references. Every scene object, component, transform and data asset holds a slot in
// its world's table of (pointer, generation). A Ref keeps the table, the slot index and the generation it
// saw, as the generational ids of the best physics engines' APIs do; once the thing is gone the generation
// moves on and the Ref reads as none, so nothing ever dereferences a destroyed object, and once its world
// is gone the table is too. A Ref resolves on any thread that the world's own thread waits for (the ad
// network's handlers), since it names its table rather than looking in the current thread's.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace fh {

/// Anything a Ref can name. Its slot is taken when it is made and given back when it is freed.
class Live {
 public:
  struct Handle {
    std::uint32_t table = 0;  // 0 never names anything
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(Handle, Handle) = default;
  };

  Handle handle() const { return handle_; }

 protected:
  Live();
  ~Live();
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

 private:
  Handle handle_;
};

/// The slots of one world's things. Things made while a table is current on their thread (see Scope)
/// take their slot in it; things made outside any world take theirs in a table of the thread's own.
class HandleTable {
 public:
  HandleTable();
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  /// While it lives, things made on this thread take their slots in `table`.
  class Scope {
   public:
    explicit Scope(HandleTable& table);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HandleTable* previous_;
  };

 private:
  friend class Live;
  friend Live* resolve(Live::Handle handle);
  struct Slot {
    Live* target = nullptr;
    std::uint32_t generation = 1;
  };
  std::uint32_t id_;
  std::vector<Slot> slots_{Slot{}};  // slot 0 stays empty
  std::vector<std::uint32_t> free_;
};

/// The live thing behind a handle, or null.
Live* resolve(Live::Handle handle);
/// Says which handle was gone and stops the program (debug builds' check on going through one).
[[noreturn]] void dead_handle(Live::Handle handle);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Live*>(target)->handle() : Live::Handle{}) {}
  Ref(T& target) : handle_(static_cast<const Live&>(target).handle()) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : handle_(other.handle()) {}

  /// The target while it still exists, else null.
  T* get() const {
    Live* live = resolve(handle_);
    return live ? static_cast<T*>(live) : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  /// The target, which must exist: going through a handle to something gone is a fault of the caller's,
  /// stopped with a message in debug builds (check with `if (ref)` or use get() where it may be gone).
  T* operator->() const { return live(); }
  T& operator*() const { return *live(); }

  Live::Handle handle() const { return handle_; }
  /// Same target (two refs to things that are gone compare by what they once named).
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* live() const {
    T* target = get();
#ifndef NDEBUG
    if (!target) dead_handle(handle_);
#endif
    return target;
  }

  Live::Handle handle_;
};

}  // namespace fh
