#pragma once
// Behaviours: the game's script components, with stepped routines and delayed calls by name.

#include <functional>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "platform/object.h"
#include "platform/routine.h"

namespace fh {

class Behaviour : public Component {
 public:
  /// Runs the routine's first step now; the world resumes it from then on. The routine belongs to
  /// this behaviour: it ends when this object is destroyed or deactivated. On an inactive object the
  /// routine is not started and a warning is logged.
  void start_routine(Routine routine);

  /// Calls `method` on this behaviour after `delay` seconds of scaled time, in the delayed-call pass of
  /// the frame it falls due. `name` is the method's name as a literal, kept for the log (only its address
  /// is kept, so asking costs nothing). Dropped if this behaviour is destroyed first; it still runs while
  /// the behaviour is disabled or its object inactive.
  template <class T, std::size_t N>
  requires std::is_base_of_v<Behaviour, T>
  void invoke(const char (&name)[N], void (T::*method)(), float delay) {
    schedule_call(
        std::string_view(name, N - 1), [method](Behaviour& self) { (static_cast<T&>(self).*method)(); },
        delay);
  }

 private:
  void schedule_call(std::string_view name, std::function<void(Behaviour&)> call, float delay);
};

}  // namespace fh
