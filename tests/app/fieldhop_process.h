#pragma once
// The real fieldhop binary run as a shell would run it, with what it printed and how it ended; and a
// throwaway folder per test, so runs never share a profile.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fh::test {

struct Finished {
  /// The exit status, or 128 + the signal that killed it, as a shell reports it.
  int exit_code = -1;
  std::string out, err;
  /// The run was still going at its limit (finish_within) and was killed.
  bool stopped_at_limit = false;
};

class FieldhopProcess {
 public:
  /// `environment` sets (or replaces) variables of this test's own environment for the run.
  explicit FieldhopProcess(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment = {});
  /// Kills a process the test did not finish, so a failed test leaves nothing running.
  ~FieldhopProcess();
  FieldhopProcess(const FieldhopProcess&) = delete;
  FieldhopProcess& operator=(const FieldhopProcess&) = delete;

  /// Reads standard error until it holds `text`; false when the program closed it first.
  bool wait_for_err(std::string_view text);
  void signal(int signal_number);
  /// Reads both streams to their end and waits for the exit.
  Finished finish();
  /// The same, but a run that has not ended after `limit` is killed and marked so: a guard for runs
  /// that would hang, not a measure of speed.
  Finished finish_within(std::chrono::seconds limit);

 private:
  /// Waits for output on either stream (at most `wait_ms`, -1 for ever) and takes it; false once both
  /// are closed.
  bool read_some(int wait_ms = -1);

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  Finished result_;
};

/// Runs fieldhop with `args` to its end.
Finished run_fieldhop(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& environment = {});
/// Runs fieldhop with `args`, killing it should it still run after `limit` (see finish_within).
Finished run_fieldhop_within(std::chrono::seconds limit, const std::vector<std::string>& args);

/// Runs fieldhop with `args` (a shell word list) under a virtual screen, its output into `log`; its exit
/// code, or -1 when it did not exit. The paths are our own temporary ones, free of quotes.
int shoot(const std::string& args, const std::filesystem::path& log);
/// The whole text of `file`; empty when it cannot be read.
std::string text_of(const std::filesystem::path& file);

/// What a shell command printed, its last line ends taken off.
std::string output_of(const std::string& command);
/// The game's window once it is shown, as xdotool names it (bounded, so a game that never shows one
/// gives an empty name instead of holding the suite).
std::string game_window();

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// The path as a command-line argument.
  std::string arg(const std::filesystem::path& relative = {}) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace fh::test
