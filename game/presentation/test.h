#pragma once
// A behaviour that does nothing, so a scene can carry it as a marker.

#include "platform/scene.h"

namespace fh::game {

class test : public Behaviour {};

}  // namespace fh::game
