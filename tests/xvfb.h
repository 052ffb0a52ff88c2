#pragma once
// The start of a shell command that runs the rest of it on a virtual screen. Test programs run in
// parallel, and xvfb-run's choice of a free display number races with another's, which can take the
// screen away from a run half-way; so the runs take turns. The lock stays with flock itself (-o): the X
// server xvfb-run starts must not inherit it, or a server left behind by a killed run would hold it for
// good and every later run would wait for ever. The server does not reset when its last client leaves
// (-noreset): a test that opens one window after another would otherwise meet it mid-reset, with no
// display, on a busy machine.
//
// Under AddressSanitizer a windowed run does not check for leaks: the GL driver and D-Bus keep memory of
// their own to the end of the process (the driver's from a library already unloaded, so it cannot be
// told apart by name). Everything else in the suite is checked. Outside a sanitizer build the variable
// means nothing.

namespace fh::test {

inline constexpr const char* kOnVirtualScreen =
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
    "flock -o /tmp/fieldhop-xvfb.lock xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' ";

}  // namespace fh::test
