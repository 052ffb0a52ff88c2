/*
 * Starts the game binary as a child process with its output streams on two pipes, gathers what it
 * prints and turns its end into one result. The constructor spawns the child, and every later read
 * goes through read_some, which appends to the shared result and marks a stream closed by setting
 * its descriptor to -1. finish drains both pipes before it reaps the child, and finish_within puts
 * a deadline in front of the same path. The remaining helpers run shell commands, read files and
 * manage a temporary folder.
 */
#include "fieldhop_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

extern char** environ;
#include "tests/xvfb.h"

namespace fh::test {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// An inherited variable that is being changed is dropped first, so each changed name appears once.
// With DISPLAY changed to an empty string, "DISPLAY=:0" is left out and "DISPLAY=" is added: set
// but empty, not unset.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    if (!changes.contains(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : changes) variables.push_back(name + "=" + value);
  return variables;
}

// The pointers lead into the strings of `texts`, which must outlive their use and stay unmodified;
// the closing null ends the list as posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

FieldhopProcess::FieldhopProcess(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

  std::vector<std::string> command{FIELDHOP_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<std::string> variables = environment_with(environment);
  const int spawned = posix_spawn(&pid_, FIELDHOP_BINARY, &actions, nullptr, pointers(command).data(),
                                  pointers(variables).data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or its reads would never see end of file after the
  // child exits.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  if (spawned != 0) {
    // posix_spawn returns its error number, while fail reads errno.
    errno = spawned;
    fail("posix_spawn " FIELDHOP_BINARY);
  }
}

FieldhopProcess::~FieldhopProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {out_fd_, err_fd_})
    if (fd >= 0) close(fd);
}

bool FieldhopProcess::read_some(int wait_ms) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  // poll skips a closed stream's -1.
  std::array<pollfd, 2> streams{pollfd{out_fd_, POLLIN, 0}, pollfd{err_fd_, POLLIN, 0}};
  if (poll(streams.data(), streams.size(), wait_ms) < 0) {
    if (errno == EINTR) return true;
    fail("poll");
  }
  std::array<std::pair<int*, std::string*>, 2> targets{{{&out_fd_, &result_.out}, {&err_fd_, &result_.err}}};
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Any event counts, not just POLLIN: a hang-up without data must reach read, whose 0 closes
    // the stream.
    if (*targets[i].first < 0 || streams[i].revents == 0) continue;
    std::array<char, 4096> chunk;
    const ssize_t got = read(*targets[i].first, chunk.data(), chunk.size());
    if (got > 0) {
      targets[i].second->append(chunk.data(), static_cast<std::size_t>(got));
    } else {
      close(*targets[i].first);
      *targets[i].first = -1;
    }
  }
  return true;
}

bool FieldhopProcess::wait_for_err(std::string_view text) {
  // Searches everything gathered so far, so text split over two reads is still found.
  while (result_.err.find(text) == std::string::npos)
    if (err_fd_ < 0 || !read_some()) return false;
  return true;
}

void FieldhopProcess::signal(int signal_number) {
  if (kill(pid_, signal_number) != 0) fail("kill");
}

Finished FieldhopProcess::finish() {
  // Reading comes before waiting, because a child blocked on a full pipe would never exit.
  while (read_some()) {
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) fail("waitpid");
  // Keeps the destructor from signalling a process already reaped.
  pid_ = -1;
  // A child killed by SIGKILL (9) gives 137.
  result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result_;
}

Finished FieldhopProcess::finish_within(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Stopping at zero also keeps a negative wait, which poll takes as endless, from being passed
    // on.
    if (left.count() <= 0) {
      result_.stopped_at_limit = true;
      kill(pid_, SIGKILL);
      break;
    }
    read_some(static_cast<int>(left.count()));
  }
  return finish();
}

Finished run_fieldhop_within(std::chrono::seconds limit, const std::vector<std::string>& args) {
  return FieldhopProcess(args).finish_within(limit);
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string game_window() {
  return output_of("timeout 60 xdotool search --sync --onlyvisible --name '^Fieldhop$' | head -n 1");
}

Finished run_fieldhop(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& environment) {
  return FieldhopProcess(args, environment).finish();
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the path is taken from the string only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "fieldhop-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int shoot(const std::string& args, const std::filesystem::path& log) {
  const std::string command = std::string(kOnVirtualScreen) + "'" + std::string(FIELDHOP_BINARY) + "' " +
                              args + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fh::test
