// Helper programs run within limits: their output comes line by line and whole, their exit status and
// signals are told apart, a program that cannot start says so, and a child that runs past its time (even
// one that has closed its output) or is cancelled is killed, its output kept only up to the cap.
#include "engine/platform/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace mud {
namespace {

std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(ChildProcess, GivesItsOutputLineByLineAndItsExitCode) {
  std::vector<std::string> lines;
  const ChildResult r = RunChild(Shell("echo one; echo two; printf three; exit 3"), {}, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.output, "one\ntwo\nthree");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(RunChild(Shell("exit 0"), {}).Succeeded());
}

TEST(ChildProcess, ReadsNothingFromTheGamesInput) {
  // `cat` on the game's own terminal would wait for ever; the child's input is /dev/null.
  const ChildResult r = RunChild(Shell("cat; echo done"), {});
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.output, "done\n");
}

// A file the game holds open (its store, the data folder's lock) is not the helper's to keep or write.
TEST(ChildProcess, InheritsNoneOfTheGamesFiles) {
  const int fd = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC: a careless open the child would inherit
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 57), 57);
  const ChildResult r = RunChild(Shell("if [ -e /proc/self/fd/57 ]; then echo open; else echo closed; fi"), {});
  ::close(57);
  ::close(fd);
  EXPECT_EQ(r.output, "closed\n");
}

TEST(ChildProcess, AProgramThatCannotStartSaysSo) {
  const ChildResult r = RunChild({"/nonexistent/mudlark-helper"}, {});
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.exitCode, 127);
  EXPECT_NE(r.error.find("cannot run"), std::string::npos) << r.error;
  EXPECT_FALSE(RunChild({}, {}).started);
}

TEST(ChildProcess, IsKilledPastItsTimeWithWhatItSaidKept) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {{"still writing", "echo started; exec sleep 30"}, {"output closed", "echo started; exec >&-; exec sleep 30"}};
  for (const auto& c : cases) {
    ChildLimits limits;
    limits.seconds = 0.3;
    const ChildResult r = RunChild(Shell(c.script), limits);
    EXPECT_TRUE(r.timedOut) << c.name;
    EXPECT_EQ(r.signal, SIGKILL) << c.name;
    EXPECT_EQ(r.output, "started\n") << c.name;
  }
}

TEST(ChildProcess, StopsWhenCancelledAndKeepsOnlyTheCappedOutput) {
  std::atomic<bool> cancel{true};
  const ChildResult stopped = RunChild(Shell("exec sleep 30"), {}, {}, &cancel);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.Succeeded());

  ChildLimits limits;
  limits.outputBytes = 1000;
  const ChildResult r = RunChild(Shell("head -c 100000 /dev/zero | tr '\\0' x; exit 0"), limits);
  EXPECT_TRUE(r.Succeeded()) << "the rest is read and dropped, so the child is never stuck writing";
  EXPECT_EQ(r.output, std::string(1000, 'x'));
}

}  // namespace
}  // namespace mud
