// Running a helper program and reading what it prints, within limits: a wall-clock time limit (then it is
// killed), a cap on its memory and on how much of its output is kept, and a cancel flag another thread may
// raise. The game runs its own tools this way (the level validator and generator), so a level file that
// would take a tool down takes down only the tool. Never through a shell: argv is passed as it is.
// POSIX only: must not depend on SDL, the object core or game code.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mud {

struct ChildLimits {
  double seconds = 120.0;                  // wall-clock time before the child is killed
  size_t memoryBytes = size_t{4} << 30;    // its address space (RLIMIT_AS); 0: no cap
  size_t outputBytes = size_t{1} << 20;    // of its standard output kept; the rest is read and dropped
};

struct ChildResult {
  bool started = false;
  int exitCode = -1;      // when it exited by itself
  int signal = 0;         // when it was killed by a signal (after a time-out or cancel: SIGKILL)
  bool timedOut = false;
  bool cancelled = false;
  std::string output;     // its standard output, up to the cap
  std::string error;      // why it could not be started
  bool Succeeded() const { return started && signal == 0 && exitCode == 0; }
};

// Runs argv[0] (a path; no PATH search) with the rest as arguments, standard input and error on /dev/null,
// and calls onLine with each whole line of its output as it comes. Blocks until the child ends, is killed
// after limits.seconds, or `cancel` turns true (checked every 50 ms).
ChildResult RunChild(const std::vector<std::string>& argv, const ChildLimits& limits,
                     const std::function<void(const std::string& line)>& onLine = {},
                     const std::atomic<bool>* cancel = nullptr);

// The running program's own path (/proc/self/exe), for starting another copy of it; empty if unknown.
std::string OwnExecutablePath();

}  // namespace mud
