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

// The lock that keeps a data directory to one copy of the game while the object lives. Two copies on one
// store would each serve reads from their own memory and overwrite each other's coins, so a second copy is
// told who holds it. Every copy locks the directory itself and <dir>/mudlark.lock (which names the holder's
// pid): either alone keeps a second copy out, so something else under the file's name, or a file system
// whose files take no lock, still lets only one copy in. The kernel lets go of both when the holder dies,
// however it dies: a stale lock file never keeps anyone out.
class DataDirLock {
public:
  enum class Result {
    kAcquired,       // `detail` is empty, or says what stood in the lock file's way (the directory's lock holds)
    kHeldByAnother,  // `detail` names the holder ("pid 1234") when it wrote its number
    kNoDirectory,    // the directory is not there: nothing can be kept in it, so there is nothing to protect
    kUnavailable,    // the directory is there but takes no lock at all; `detail` says why
  };
  static Result Acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock, std::string& detail);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

private:
  DataDirLock(int dirFd, int fileFd) : dirFd_(dirFd), fileFd_(fileFd) {}
  int dirFd_;   // -1 when the directory took no lock
  int fileFd_;  // -1 when the lock file could not be used
};

}  // namespace mud
