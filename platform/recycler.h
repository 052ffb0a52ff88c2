#pragma once
// Memory for the small things the game makes and drops again and again while it plays: coroutine frames
// (a sway per plant cut, a haptic pattern per item sold), and scene objects and components (a burst per
// cut, a body per landing item). A block that is given back waits on the free list of its size class
// (64-byte steps up to kLargest) for the next thing of that class, instead of going back to the heap;
// larger blocks are rare and go straight to the heap.
//
// A list only ever holds as many blocks as its class once had alive together, and fresh ones come from
// the global operator new, so an allocation counter still sees every real growth. Nothing is given back
// to the heap: the lists live to the end of the program, past every world.
//
// Threads: worlds may run on several threads at once, so the lists share one mutex, held only to push
// or pop one pointer.

#include <cstddef>

namespace fh::recycler {

/// Blocks up to this many bytes are recycled.
inline constexpr std::size_t kLargest = 1024;

/// A block of at least `size` bytes.
void* allocate(std::size_t size);
/// Takes back a block made by allocate with the same `size`.
void release(void* frame, std::size_t size) noexcept;

}  // namespace fh::recycler
