#pragma once
// What an autoplay run did, for the player who watched it: levels, time, coins, ads, events and what it
// bought in the shops.

#include <iosfwd>

#include "app/autoplay.h"

namespace fh {
class World;
}

namespace fh::app {

void print_summary(World& world, const AutoplayReport& report, std::ostream& out);

}  // namespace fh::app
