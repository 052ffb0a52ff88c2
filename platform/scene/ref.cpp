#include "platform/ref.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace fh {
namespace {

// Every table the process has, by id: the low bits are its place here, the high bits count the places'
// reuse, so a handle of a world that is gone never finds the next world to take the place. Tables come
// and go under the mutex; handles look their table up without it.
constexpr std::uint32_t kPlaceBits = 10;
constexpr std::uint32_t kPlaces = 1u << kPlaceBits;

struct Registry {
  std::mutex mutex;
  std::array<std::atomic<HandleTable*>, kPlaces> tables{};
  std::array<std::uint32_t, kPlaces> reuses{};
  std::uint32_t next = 1;  // place 0 is never used: table id 0 names nothing
  std::vector<std::uint32_t> free;
};

// Made once and never destroyed: tables of threads that end at exit still sign off.
Registry& registry() {
  static Registry* made = new Registry();
  return *made;
}

// Tables current on this thread: a world's while it makes things, else the thread's own.
thread_local HandleTable* current = nullptr;

HandleTable& current_table() {
  if (current) return *current;
  thread_local HandleTable own;
  return own;
}

}  // namespace

HandleTable::HandleTable() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  std::uint32_t place;
  if (!r.free.empty()) {
    place = r.free.back();
    r.free.pop_back();
  } else if (r.next < kPlaces) {
    place = r.next++;
  } else {
    std::fprintf(stderr, "fieldhop: more than %u worlds at once\n", kPlaces - 1);
    std::abort();
  }
  id_ = (++r.reuses[place] << kPlaceBits) | place;
  r.tables[place].store(this, std::memory_order_release);
}

HandleTable::~HandleTable() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const std::uint32_t place = id_ & (kPlaces - 1);
  r.tables[place].store(nullptr, std::memory_order_release);
  r.free.push_back(place);
}

HandleTable::Scope::Scope(HandleTable& table) : previous_(current) {
  current = &table;
}

HandleTable::Scope::~Scope() {
  current = previous_;
}

Live::Live() {
  HandleTable& t = current_table();
  std::uint32_t index;
  if (t.free_.empty()) {
    index = static_cast<std::uint32_t>(t.slots_.size());
    t.slots_.push_back(HandleTable::Slot{});
  } else {
    index = t.free_.back();
    t.free_.pop_back();
  }
  t.slots_[index].target = this;
  handle_ = {t.id_, index, t.slots_[index].generation};
}

Live::~Live() {
  HandleTable* t = registry().tables[handle_.table & (kPlaces - 1)].load(std::memory_order_acquire);
  if (!t || t->id_ != handle_.table) return;  // its table went first (a world torn down around it)
  HandleTable::Slot& slot = t->slots_[handle_.index];
  slot.target = nullptr;
  if (++slot.generation == 0) slot.generation = 1;
  t->free_.push_back(handle_.index);
}

void dead_handle(Live::Handle handle) {
  std::fprintf(stderr,
               "fieldhop: went through a handle to something destroyed (table %u, slot %u, generation %u)\n",
               handle.table, handle.index, handle.generation);
  std::abort();
}

Live* resolve(Live::Handle handle) {
  if (handle.table == 0) return nullptr;
  const HandleTable* t = registry().tables[handle.table & (kPlaces - 1)].load(std::memory_order_acquire);
  if (!t || t->id_ != handle.table || handle.index >= t->slots_.size()) return nullptr;
  const HandleTable::Slot& slot = t->slots_[handle.index];
  return slot.generation == handle.generation ? slot.target : nullptr;
}

}  // namespace fh
