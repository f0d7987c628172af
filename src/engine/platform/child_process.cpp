#include "engine/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mud {

namespace {

// In the child between fork and exec only async-signal-safe calls are allowed: no allocation, no locks.
[[noreturn]] void ExecChild(char* const* argv, int outFd, size_t memoryBytes) {
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDERR_FILENO);
  }
  ::dup2(outFd, STDOUT_FILENO);
  // Nothing else of the game's goes with it: not its store, its log, nor the data folder's lock.
  ::close_range(3, ~0U, 0);
  // A sanitizer's shadow memory reserves far more address space than the program uses: no cap there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (memoryBytes > 0) {
    const rlimit limit{memoryBytes, memoryBytes};
    ::setrlimit(RLIMIT_AS, &limit);
  }
#else
  (void)memoryBytes;
#endif
  // Its own process group, so a kill reaches anything it starts in turn.
  ::setpgid(0, 0);
  ::execv(argv[0], argv);
  ::_exit(127);
}

void Collect(std::string& pending, ChildResult& result, const ChildLimits& limits,
             const std::function<void(const std::string&)>& onLine, const char* data, size_t n) {
  const size_t keep = result.output.size() < limits.outputBytes ? std::min(n, limits.outputBytes - result.output.size()) : 0;
  result.output.append(data, keep);
  pending.append(data, keep);
  for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
    if (onLine) onLine(pending.substr(0, end));
    pending.erase(0, end + 1);
  }
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& args, const ChildLimits& limits,
                     const std::function<void(const std::string&)>& onLine, const std::atomic<bool>* cancel) {
  ChildResult result;
  if (args.empty()) {
    result.error = "nothing to run";
    return result;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = std::string("no pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.error = std::string("cannot start ") + args[0] + ": " + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return result;
  }
  if (pid == 0) ExecChild(argv.data(), fds[1], limits.memoryBytes);
  ::close(fds[1]);
  result.started = true;
  ::setpgid(pid, pid);  // as the child does for itself; whichever runs first wins, the other is harmless

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
  std::string pending;
  char buffer[4096];
  bool open = true;
  while (open) {
    if (cancel && cancel->load()) result.cancelled = true;
    if (std::chrono::steady_clock::now() > deadline) result.timedOut = true;
    if (result.cancelled || result.timedOut) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      continue;
    }
    Collect(pending, result, limits, onLine, buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (!pending.empty() && onLine && !result.cancelled && !result.timedOut) onLine(pending);
  // A child that closed its output may still run: it gets the rest of its time, then the kill.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && (std::chrono::steady_clock::now() > deadline || (cancel && cancel->load()))) {
      result.timedOut = !(cancel && cancel->load());
      result.cancelled = !result.timedOut;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    if (done == 0) ::usleep(20000);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (result.exitCode == 127 && !result.timedOut) result.error = "cannot run " + args[0];
  return result;
}

std::string OwnExecutablePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace mud
