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

#include "engine/core/log.h"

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

namespace {

// errno values that say a file system does not do this kind of lock, rather than that someone holds it.
bool LockNotSupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS ||
         error == EBADF;
}

// An exclusive lock on fd that does not wait: flock, or where the file system has none, an open-file-
// description record lock over the whole file. 0 when held, else the errno (EWOULDBLOCK: someone has it).
int LockExclusive(int fd, bool allowRecordLock) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int error = errno;
  if (error == EWOULDBLOCK || !allowRecordLock || !LockNotSupported(error)) return error;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

// What the lock file says about its holder: "pid 1234", or "another process".
std::string HolderOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  char text[32] = {};
  ssize_t n = 0;
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
  }
  const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
  return pid > 0 ? "pid " + std::to_string(pid) : "another process";
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  return "is not a regular file";
}

}  // namespace

DataDirLock::Result DataDirLock::Acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock,
                                         std::string& detail) {
  lock.reset();
  detail.clear();
  const std::string path = (fs::path(dir) / "mudlark.lock").string();
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    const int error = errno;
    detail = PrintableText(dir) + ": " + std::strerror(error);
    return error == ENOENT || error == ENOTDIR ? Result::kNoDirectory : Result::kUnavailable;
  }
  // The directory first: it is always there to lock, whatever is under the lock file's name.
  const int dirError = LockExclusive(dirFd, false);
  if (dirError == EWOULDBLOCK) {
    ::close(dirFd);
    detail = HolderOf(path);
    return Result::kHeldByAnother;
  }

  // Then the file, which also names the holder for the message a second copy gives.
  std::string fileProblem;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    const int error = errno;
    fileProblem = error == EISDIR ? "is a directory"
                  : error == ELOOP ? "is a symbolic link"
                  : error == ENXIO ? "is a socket or FIFO"
                                   : std::string("cannot be opened: ") + std::strerror(error);
  } else if (struct stat st {}; fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fileProblem = KindOf(st.st_mode);
    ::close(fd);
    fd = -1;
  } else if (const int fileError = LockExclusive(fd, true); fileError == EWOULDBLOCK) {
    ::close(fd);
    ::close(dirFd);
    detail = HolderOf(path);
    return Result::kHeldByAnother;
  } else if (fileError != 0) {
    fileProblem = std::string("takes no lock: ") + std::strerror(fileError);
    ::close(fd);
    fd = -1;
  }

  if (fd < 0 && dirError != 0) {
    ::close(dirFd);
    detail = PrintableText(path) + " " + fileProblem + ", and the directory takes no lock either: " +
             std::strerror(dirError);
    return Result::kUnavailable;
  }
  if (fd >= 0) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      // The lock holds all the same; only the holder's number for the message is missing.
    }
  } else {
    detail = PrintableText(path) + " " + fileProblem + "; the lock on the directory itself keeps out a second copy";
  }
  lock.reset(new DataDirLock(dirError == 0 ? dirFd : -1, fd));
  if (dirError != 0) ::close(dirFd);
  return Result::kAcquired;
}

DataDirLock::~DataDirLock() {
  if (fileFd_ >= 0) ::close(fileFd_);
  if (dirFd_ >= 0) ::close(dirFd_);
}

}  // namespace mud
