#pragma once
// Where routines keep their locals. Each call of a routine function makes a coroutine frame, and the game
// calls some every few frames of play (a sway per plant cut, a haptic pattern per item sold), so frames
// are taken back and handed out again instead of coming from the heap each time: a frame that ends waits
// on the free list of its size class (64-byte steps up to kLargest) for the next routine of that class.
// Larger frames are rare and go straight to the heap.
//
// A list only ever holds as many frames as its class once had alive together, and fresh ones come from
// the global operator new, so an allocation counter still sees every real growth. Nothing is given back
// to the heap: the lists live to the end of the program, past every world.
//
// Threads: a routine may be made and dropped on whichever thread runs its world, and worlds may run on
// several threads at once, so the lists share one mutex, held only to push or pop one pointer.

#include <cstddef>

namespace fh::routine_frames {

/// Frames up to this many bytes are recycled.
inline constexpr std::size_t kLargest = 1024;

/// A block of at least `size` bytes for a coroutine frame.
void* allocate(std::size_t size);
/// Takes back a frame made by allocate with the same `size`.
void release(void* frame, std::size_t size) noexcept;

}  // namespace fh::routine_frames
