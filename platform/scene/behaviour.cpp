/*
 * Passes a behaviour's routines and delayed calls to its world, along with the behaviour they
 * belong to.
 */
#include "platform/behaviour.h"

#include "platform/world.h"

namespace fh {

void Behaviour::start_routine(Routine routine) {
  world().start_routine(*this, std::move(routine));
}

void Behaviour::schedule_call(std::string_view name, std::function<void(Behaviour&)> call, float delay) {
  world().schedule_call(*this, name, std::move(call), delay);
}

}  // namespace fh
