#pragma once
// Tests that draw in a window run as this test program started again on a virtual screen, with only
// their own cases and a folder for their pictures named in the environment.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/xvfb.h"

namespace fh::test {

struct XvfbRun {
  int status = -1;
  std::string output;  // what the run printed, stdout and stderr
};

/// A fresh folder under the temporary one, named `prefix` and this process's id.
inline std::filesystem::path picture_dir(const std::string& prefix) {
  const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

/// Runs this program's tests matching `filter` under Xvfb with `variable` set to `dir`, its output kept
/// in `dir`/run.log.
inline XvfbRun rerun_under_xvfb(const std::string& filter, const std::string& variable,
                                const std::filesystem::path& dir) {
  const auto log = dir / "run.log";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = variable + "='" + dir.string() + "' " + std::string(kOnVirtualScreen) + "'" +
                              self + "' --gtest_filter=" + filter + " >'" + log.string() + "' 2>&1";
  XvfbRun run;
  run.status = std::system(command.c_str());
  std::ifstream in(log);
  run.output.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

/// The whole test: `filter`'s one test run under Xvfb must pass; its pictures are kept, and their
/// folder said, only when it does not.
inline void expect_passes_under_xvfb(const std::string& filter, const std::string& variable,
                                     const std::string& prefix) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto dir = picture_dir(prefix);
  const XvfbRun run = rerun_under_xvfb(filter, variable, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  if (!::testing::Test::HasFailure())
    std::filesystem::remove_all(dir);
  else
    std::cout << "pictures kept in " << dir << '\n';
}

}  // namespace fh::test
