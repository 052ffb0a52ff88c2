/*
 * Registers the empty behaviour under the name scenes use for it.
 */
#include "game/presentation/test.h"

namespace fh::game {

const Register<test> test_type("test");

}  // namespace fh::game
