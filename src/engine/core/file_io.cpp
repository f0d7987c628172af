#include "engine/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mud {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// O_NONBLOCK: opening a FIFO with no writer (or, for writing, no reader) would wait forever.
int OpenChecked(const std::string& path, int flags, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = errno == ENXIO ? "a FIFO" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    error = statted ? KindOf(st.st_mode) : std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // A regular file never blocks; the flag only mattered for the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

FileText ReadRegularFile(const std::string& path, size_t maxBytes) {
  FileText out;
  const int fd = OpenChecked(path, O_RDONLY, out.error);
  if (fd < 0) return out;
  // One byte past the cap tells "exactly at the cap" from "too big", whatever the size said at open.
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = std::strerror(errno);
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > maxBytes) {
      out.error = "larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return out;
    }
  }
  ::close(fd);
  out.ok = true;
  out.text = std::move(text);
  return out;
}

std::FILE* OpenRegularForAppend(const std::string& path, std::string& error) {
  const int fd = OpenChecked(path, O_WRONLY | O_APPEND | O_CREAT, error);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "a");
  if (!file) {
    error = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

bool RotatingFile::Open(const std::string& path, size_t maxBytes, std::string& error) {
  Close();
  path_ = path;
  maxBytes_ = maxBytes;
  rotationFailed_ = false;
  problem_.clear();
  // Read as well as written: the last byte tells whether a line was left unfinished.
  fd_ = OpenChecked(path, O_RDWR | O_APPEND | O_CREAT, error);
  if (fd_ < 0) return false;
  struct stat st {};
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  char last = '\n';
  atLineStart_ = size_ == 0 || ::pread(fd_, &last, 1, static_cast<off_t>(size_ - 1)) != 1 || last == '\n';
  if (size_ >= maxBytes_) Rotate();
  if (fd_ < 0) {
    error = problem_;
    return false;
  }
  return true;
}

void RotatingFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RotatingFile::Rotate() {
  Close();
  const std::string older = path_ + ".1";
  std::string error;
  if (std::rename(path_.c_str(), older.c_str()) == 0) {
    fd_ = OpenChecked(path_, O_WRONLY | O_APPEND | O_CREAT, error);
  } else {
    // Kept in place it would grow without end; the newest lines matter most, so the file starts afresh.
    const std::string why = std::strerror(errno);
    fd_ = OpenChecked(path_, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, error);
    if (!rotationFailed_) {
      rotationFailed_ = true;
      problem_ = "cannot move " + path_ + " to " + older + " (" + why + "); starting " + path_ + " afresh";
    }
  }
  if (fd_ < 0 && problem_.empty()) problem_ = "cannot start " + path_ + " afresh (" + error + ")";
  size_ = 0;
  atLineStart_ = true;
}

bool RotatingFile::Write(std::string_view text) {
  if (fd_ < 0) return false;
  // A line cut off before this one is ended first, on its own.
  std::string ended;
  if (!atLineStart_ && !text.empty()) {
    ended.reserve(text.size() + 1);
    ended += '\n';
    ended.append(text);
    text = ended;
  }
  if (size_ > 0 && size_ + text.size() > maxBytes_) {
    Rotate();
    if (fd_ < 0) return false;
    if (!ended.empty()) text.remove_prefix(1);  // a fresh file has no torn line to end
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  size_ += done;
  if (done > 0) atLineStart_ = text[done - 1] == '\n';
  return done == text.size();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = dir + "." + name + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = std::string("cannot write ") + temp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    error = std::string("cannot write ") + path + ": " + std::strerror(written ? errno : savedErrno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool IsRegularOrMissing(const std::string& path, std::string& what) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A dangling link reads as missing too; anything else we cannot look at is not safe to open.
    if (errno == ENOENT) return true;
    what = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  what = KindOf(st.st_mode);
  return false;
}

}  // namespace mud
