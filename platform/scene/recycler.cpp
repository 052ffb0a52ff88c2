#include "platform/recycler.h"

#include <array>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace fh::recycler {
namespace {

constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = kLargest / kStep;
static_assert(kLargest % kStep == 0);

// A free block's first bytes hold the next free block of its class.
struct FreeBlock {
  FreeBlock* next;
};
static_assert(sizeof(FreeBlock) <= kStep);

struct Lists {
  std::mutex mutex;
  std::array<FreeBlock*, kClasses> heads{};
};

// Made once and never destroyed: a world torn down by a static destructor still gives its blocks back.
Lists& lists() {
  alignas(Lists) static unsigned char storage[sizeof(Lists)];
  static Lists* made = new (storage) Lists();
  return *made;
}

// Class 0 holds 1..64 bytes, class 1 65..128, and so on.
std::size_t class_of(std::size_t size) {
  return size == 0 ? 0 : (size - 1) / kStep;
}

// Under AddressSanitizer a block waiting on its list is poisoned, so that a thing used after its end
// is still caught even though its memory never goes back to the heap.
void poison(void* block, std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}

void unpoison(void* block, std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}

}  // namespace

void* allocate(std::size_t size) {
  if (size > kLargest) return ::operator new(size);
  const std::size_t c = class_of(size);
  Lists& l = lists();
  {
    const std::lock_guard lock(l.mutex);
    if (FreeBlock* block = l.heads[c]) {
      unpoison(block, (c + 1) * kStep);
      l.heads[c] = block->next;
      return block;
    }
  }
  return ::operator new((c + 1) * kStep);
}

void release(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size > kLargest) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = class_of(size);
  Lists& l = lists();
  const std::lock_guard lock(l.mutex);
  l.heads[c] = ::new (block) FreeBlock{l.heads[c]};
  poison(block, (c + 1) * kStep);
}

}  // namespace fh::recycler
