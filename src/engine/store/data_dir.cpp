/*
 * Picks the game's data and state directories from the environment and guards a directory with a
 * lock file. The resolvers only build path strings; the default variants also read the environment
 * and create the directory. An empty string means no place was found and passes through creation
 * unchanged. Locking rests on flock, with the process id written into the file merely to name the
 * holder.
 */
#include "engine/store/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mud {
namespace fs = std::filesystem;

namespace {

// An absolute XDG variable, else $HOME/<fallback>; relative XDG values are ignored, as the rules ask.
std::string Resolve(const char* xdg, const char* home, const char* fallback) {
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "mudlark").string();
  if (home && home[0] != '\0') return (fs::path(home) / fallback / "mudlark").string();
  return {};
}

// $HOME, or the password database's home when it is unset.
std::string Home() {
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry also returns 0, with found left null. pw_dir points into buffer, so it is
  // copied into the returned string before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string Created(std::string dir) {
  if (dir.empty()) return dir;
  std::error_code ec;
  // True only when the directory was newly made, so an existing one keeps its permissions.
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return dir;
}

}  // namespace

std::string ResolveDataDir(const char* xdgDataHome, const char* home) {
  return Resolve(xdgDataHome, home, ".local/share");
}

std::string ResolveStateDir(const char* xdgStateHome, const char* home) {
  return Resolve(xdgStateHome, home, ".local/state");
}

std::string DefaultDataDir() { return Created(ResolveDataDir(std::getenv("XDG_DATA_HOME"), Home().c_str())); }

std::string DefaultStateDir() { return Created(ResolveStateDir(std::getenv("XDG_STATE_HOME"), Home().c_str())); }

DataDirLock::Result DataDirLock::Acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock,
                                         std::string& detail) {
  // Dropped first because flock treats a second open of the file as a rival, even within one
  // process.
  lock.reset();
  const std::string path = (fs::path(dir) / "mudlark.lock").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    detail = path + ": " + std::strerror(errno);
    return Result::kUnavailable;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    detail = path + " is not a regular file";
    return Result::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (!busy) {
      detail = path + ": " + std::strerror(errno);
      return Result::kUnavailable;
    }
    // The zeroed spare byte ends the text: "1234\n" gives 1234, an empty file 0.
    const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    detail = pid > 0 ? "pid " + std::to_string(pid) : "another process";
    return Result::kHeldByAnother;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  // Done only under the lock, so a losing copy never erases the holder's number.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds all the same; only the holder's number for the message is missing.
  }
  lock.reset(new DataDirLock(fd));
  return Result::kAcquired;
}

// Closing releases the lock; the file stays behind.
DataDirLock::~DataDirLock() { ::close(fd_); }

}  // namespace mud
