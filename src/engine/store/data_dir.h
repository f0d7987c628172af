// Where the game keeps what it remembers between runs: progress in $XDG_DATA_HOME/mudlark (else
// ~/.local/share/mudlark), the log and the analytics events in $XDG_STATE_HOME/mudlark (else
// ~/.local/state/mudlark); and the lock that lets one copy of the game at a time use a data directory.
// The command line's --data-dir overrides both places in the app; nothing here reads the command line.
// Depends on engine/core only.
#pragma once
#include <memory>
#include <string>

namespace mud {

// The directory from these environment values (either may be null). A relative XDG_DATA_HOME is ignored,
// as the XDG base-directory rules ask. Empty when neither gives a place.
std::string ResolveDataDir(const char* xdgDataHome, const char* home);

// ResolveDataDir from the environment (the password database stands in for a missing $HOME), with the
// directory created (0700 when it is new). A directory that cannot be created is reported by whoever
// opens files in it (Store::Open logs and runs in memory).
std::string DefaultDataDir();

// The same for the state directory ($XDG_STATE_HOME, else ~/.local/state).
std::string ResolveStateDir(const char* xdgStateHome, const char* home);
std::string DefaultStateDir();

// An advisory lock on <dir>/mudlark.lock, held while the object lives. Two copies of the game on one store
// would each serve reads from their own memory and overwrite each other's coins, so the second copy is
// told who holds it. The kernel lets go of the lock when the holder dies, however it dies: a stale lock
// file never keeps anyone out.
class DataDirLock {
public:
  enum class Result { kAcquired, kHeldByAnother, kUnavailable };
  // kHeldByAnother: `detail` names the holder ("pid 1234") when it wrote its number. kUnavailable (the
  // directory cannot take a lock file, e.g. read-only): no lock, `detail` says why; nothing can be written
  // there anyway, so the caller may go on.
  static Result Acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock, std::string& detail);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

private:
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace mud
