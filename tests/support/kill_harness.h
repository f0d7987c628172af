// Kills a writer process at seeded moments and hands each round to the test's check: the shared harness of
// the tests that promise an acknowledged write survives SIGKILL (the store, the race records). The kill
// times come from a fixed seed, so a failure repeats (the seed is in the failure's trace), and an environment
// variable tries another sequence. Nothing depends on the machine's speed: the harness waits for the writer
// only through its acknowledgements (a minute at most, which only a hung writer misses), and a check may
// rely only on what those promise. POSIX processes and pipes; GoogleTest for the reports.
#pragma once
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace mud::test {

struct KillPlan {
  int rounds = 40;
  int maxDelayUs = 12000;        // after the wait (if any), the kill comes 0..maxDelayUs later
  double duringOpenShare = 0.2;  // rounds killed without waiting for an acknowledgement: while opening
  const char* seedVariable = "";  // MUDLARK_..._KILL_SEED=N runs another sequence
  unsigned defaultSeed = 20261224u;
};

// One round as the check sees it, after the writer was killed and reaped.
struct KillRound {
  int index = 0;
  // The harness saw an acknowledgement before the kill: something this round promised must have survived.
  bool waited = false;
  std::vector<int32_t> acks;  // every value the writer acknowledged this round, in order
};

namespace kill_detail {

// Reads whole int32 acknowledgements until the pipe ends, `timeoutMs` passes with nothing, or (untilFirst)
// the first one arrives.
inline void ReadAcks(int fd, std::vector<int32_t>& acks, bool untilFirst, int timeoutMs) {
  char buffer[4096];
  size_t held = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
    if (n <= 0) return;
    held += static_cast<size_t>(n);
    const size_t whole = held / sizeof(int32_t) * sizeof(int32_t);
    for (size_t at = 0; at < whole; at += sizeof(int32_t)) {
      int32_t value;
      std::memcpy(&value, buffer + at, sizeof value);
      acks.push_back(value);
    }
    std::memmove(buffer, buffer + whole, held - whole);
    held -= whole;
    if (untilFirst && !acks.empty()) return;
  }
}

}  // namespace kill_detail

inline unsigned KillSeed(const KillPlan& plan) {
  const char* given = plan.seedVariable && *plan.seedVariable ? std::getenv(plan.seedVariable) : nullptr;
  return given && *given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : plan.defaultSeed;
}

// Runs `plan.rounds` rounds: a child process runs `writer(ackFd)`, which writes each acknowledged value to
// ackFd as an int32 and never returns (it ends with _exit); the child is killed, reaped, and `check` runs
// on what it acknowledged. Stops at the first fatal failure.
inline void RunKillRounds(const KillPlan& plan, const std::function<void(int ackFd)>& writer,
                          const std::function<void(const KillRound&)>& check) {
  const unsigned seed = KillSeed(plan);
  SCOPED_TRACE(std::string(plan.seedVariable) + "=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, plan.maxDelayUs);
  std::bernoulli_distribution duringOpen(plan.duringOpenShare);
  for (int round = 0; round < plan.rounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    KillRound r;
    r.index = round;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writer(fds[1]);
      _exit(99);  // a writer must not return
    }
    close(fds[1]);
    r.waited = !duringOpen(rng);
    if (r.waited) {
      kill_detail::ReadAcks(fds[0], r.acks, true, 60000);
      if (r.acks.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(fds[0]);
        FAIL() << "the writer acknowledged nothing in a minute";
      }
    }
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    kill_detail::ReadAcks(fds[0], r.acks, false, 5000);  // the pipe is closed now: this only drains it
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself with exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    check(r);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace mud::test
