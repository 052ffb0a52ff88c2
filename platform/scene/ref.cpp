#include "platform/ref.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fh {
namespace {

struct Slot {
  Live* target = nullptr;
  std::uint32_t generation = 1;
};

// Per thread: each thread that runs a world has its own table, so parallel headless worlds never meet.
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty so a default handle never resolves
  std::vector<std::uint32_t> free;
};

Table& table() {
  thread_local Table instance;
  return instance;
}

}  // namespace

Live::Live() {
  Table& t = table();
  std::uint32_t index;
  if (t.free.empty()) {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  } else {
    index = t.free.back();
    t.free.pop_back();
  }
  t.slots[index].target = this;
  handle_ = {index, t.slots[index].generation};
}

Live::~Live() {
  Table& t = table();
  Slot& slot = t.slots[handle_.index];
  slot.target = nullptr;
  if (++slot.generation == 0) slot.generation = 1;
  t.free.push_back(handle_.index);
}

void dead_handle(Live::Handle handle) {
  std::fprintf(stderr, "fieldhop: went through a handle to something destroyed (slot %u, generation %u)\n",
               handle.index, handle.generation);
  std::abort();
}

Live* resolve(Live::Handle handle) {
  const Table& t = table();
  if (handle.index == 0 || handle.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[handle.index];
  return slot.generation == handle.generation ? slot.target : nullptr;
}

}  // namespace fh
