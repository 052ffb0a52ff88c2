#include "app/stop_signals.h"

#include <signal.h>

namespace fh::app {
namespace {

// Written from a signal handler, so it must not hide a lock.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> stop{false};

extern "C" void request_stop(int) {
  stop.store(true);
}

}  // namespace

std::atomic<bool>& stop_requested() {
  return stop;
}

void stop_on_signals() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace fh::app
