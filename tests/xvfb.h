#pragma once
// The start of a shell command that runs the rest of it on a virtual screen. Test programs run in
// parallel, and xvfb-run's choice of a free display number races with another's, which can take the
// screen away from a run half-way; so the runs take turns. The lock stays with flock itself (-o): the X
// server xvfb-run starts must not inherit it, or a server left behind by a killed run would hold it for
// good and every later run would wait for ever.

namespace fh::test {

inline constexpr const char* kOnVirtualScreen =
    "flock -o /tmp/fieldhop-xvfb.lock xvfb-run -a -s '-screen 0 1280x1024x24' ";

}  // namespace fh::test
