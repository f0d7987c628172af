// Opening the files the game reads (assets, scripts) and the ones it appends to (log, events): only a
// regular file is opened, never a FIFO, device or directory that someone put under that name (those block
// forever or never end), and a read stops at a byte cap so a huge file cannot eat the memory.
// Standard library and POSIX only.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace mud {

struct FileText {
  bool ok = false;
  std::string text;
  std::string error;  // why it was not read: "not a regular file", "larger than 1048576 bytes", "No such file..."
};

// The whole file, if it is a regular file of at most maxBytes.
FileText ReadRegularFile(const std::string& path, size_t maxBytes);

// Opens path for appending, creating it (owner read/write) when absent. Null, with `error` set, when the
// name holds anything but a regular file or cannot be opened.
std::FILE* OpenRegularForAppend(const std::string& path, std::string& error);

// An append-only file of text lines that never outgrows maxBytes: when the next write would pass the cap,
// the file moves to "<path>.1" (replacing the one before) and a fresh one starts; when it cannot move (the
// name is taken by a directory, say) the file starts afresh in place, and TakeProblem says so once. A line
// left unfinished (by a crash, or a write that failed half way) is ended before the next one is written, so
// no line is ever glued to a torn one. Opened only if regular. Each Write goes to the kernel at once.
class RotatingFile {
public:
  RotatingFile() = default;
  ~RotatingFile() { Close(); }
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // A file already past the cap is rotated first. False, with `error` set, when it cannot be opened.
  bool Open(const std::string& path, size_t maxBytes, std::string& error);
  void Close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Appends; false when the write did not complete.
  bool Write(std::string_view text);
  // What went wrong with the file since it was opened that its writer should report (a rotation that could
  // not be done), then "" until something new goes wrong.
  std::string TakeProblem() { return std::exchange(problem_, {}); }

private:
  void Rotate();
  int fd_ = -1;
  std::string path_;
  size_t maxBytes_ = 0;
  size_t size_ = 0;
  bool atLineStart_ = true;  // the file is empty or ends with '\n'
  bool rotationFailed_ = false;  // reported once; later failures stay quiet
  std::string problem_;
};

// Writes `bytes` to path so that a reader (or a crash) sees the old file or the new one, never a part: a
// hidden temporary beside it (".NAME.tmp"), flushed to the disk, then renamed over it. False, with `error`
// set and nothing left behind, when it cannot.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// True when nothing is at path or a regular file is (symbolic links followed); otherwise `what` says what
// is there instead ("a directory", "a FIFO", "a device").
bool IsRegularOrMissing(const std::string& path, std::string& what);

}  // namespace mud
