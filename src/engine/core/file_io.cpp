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
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) >= maxBytes) {
    std::rename(path.c_str(), (path + ".1").c_str());
  }
  file_ = OpenRegularForAppend(path, error);
  if (!file_) return false;
  size_ = ::fstat(fileno(file_), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  return true;
}

void RotatingFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool RotatingFile::Rotate() {
  Close();
  std::rename(path_.c_str(), (path_ + ".1").c_str());
  std::string error;
  file_ = OpenRegularForAppend(path_, error);
  size_ = 0;
  return file_ != nullptr;
}

bool RotatingFile::Write(std::string_view text) {
  if (!file_) return false;
  if (size_ > 0 && size_ + text.size() > maxBytes_ && !Rotate()) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
  size_ += text.size();
  return written;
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
