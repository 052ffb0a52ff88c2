#pragma once
// A template read ahead (Resources::read_ahead) is parsed off the game's thread, where nothing of the
// world may be touched, and may be told to stop when the resources end.

#include <atomic>

namespace fh::ahead {

/// Thrown where a read ahead would need the game's thread (a data asset to load while the file is read):
/// the file is read there, when it is needed, instead.
struct LeftForGameThread {};
/// Thrown when the read is no longer wanted.
struct Stopped {};

/// Set on a read ahead's own thread: what tells it to stop. Null on the game's thread.
inline thread_local const std::atomic<bool>* stop = nullptr;

inline void check_stop() {
  if (stop && stop->load(std::memory_order_relaxed)) throw Stopped{};
}

}  // namespace fh::ahead
