/*
 * Checks how the data and state directories are chosen, that the default data directory is created
 * private, and that a directory's lock admits one holder at a time. The Resolve functions take
 * their inputs as arguments, so those cases leave the environment alone. DefaultDataDir depends on
 * the process environment, which ScopedEnv changes for one block and then restores.
 */
#include "engine/store/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {
namespace fs = std::filesystem;

// A null pointer stands for an unset variable and "" for one that is set but empty; both count as
// absent. An empty expected path means no directory could be chosen.
struct DirCase {
  const char* label;
  const char* xdgDataHome;
  const char* home;
  const char* expected;
};

TEST(DataDir, ResolvesFromEnvironment) {
  const DirCase cases[] = {
      {"xdg wins over home", "/data", "/home/ada", "/data/mudlark"},
      {"trailing slash", "/data/", "/home/ada", "/data/mudlark"},
      {"relative xdg is ignored", "relative/data", "/home/ada", "/home/ada/.local/share/mudlark"},
      {"empty xdg", "", "/home/ada", "/home/ada/.local/share/mudlark"},
      {"no xdg", nullptr, "/home/ada", "/home/ada/.local/share/mudlark"},
      {"nothing known", nullptr, nullptr, ""},
      {"empty home", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(mud::ResolveDataDir(c.xdgDataHome, c.home), c.expected);
  }
  // The log and the events follow the same rules under the state directory.
  EXPECT_EQ(mud::ResolveStateDir("/state", "/home/ada"), "/state/mudlark");
  EXPECT_EQ(mud::ResolveStateDir("relative", "/home/ada"), "/home/ada/.local/state/mudlark");
  EXPECT_EQ(mud::ResolveStateDir(nullptr, nullptr), "");
}

class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive this object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, DefaultCreatesAPrivateDirectory) {
  std::string base = (fs::temp_directory_path() / "mudlark-datadir-XXXXXX").string();
  // mkdtemp replaces the X's in place, so base holds the real path afterwards.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  // This parent does not exist yet, so both levels have to be created.
  const std::string xdg = base + "/share";
  {
    ScopedEnv env("XDG_DATA_HOME", xdg);
    const std::string dir = mud::DefaultDataDir();
    EXPECT_EQ(dir, xdg + "/mudlark");
    ASSERT_TRUE(fs::is_directory(dir));
    // Exactly 0700: any group or other bit fails the test.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  fs::remove_all(base);
}

// One copy of the game per data directory: a second one is told who holds it, and a holder that dies
// (killed, crashed) lets go without leaving anything to clean up.
TEST(DataDirLock, SecondHolderIsRefusedUntilTheFirstIsGone) {
  std::string dir = (fs::temp_directory_path() / "mudlark-lock-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  using Result = mud::DataDirLock::Result;
  std::unique_ptr<mud::DataDirLock> first, second;
  std::string detail;
  ASSERT_EQ(mud::DataDirLock::Acquire(dir, first, detail), Result::kAcquired) << detail;
  // The holder is this same process, so the lock has to refuse a second holder within one process
  // too.
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kHeldByAnother);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(detail, "pid " + std::to_string(getpid()));
  first.reset();
  ASSERT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kAcquired);
  // Released before the fork so that the child finds the lock free.
  second.reset();

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::unique_ptr<mud::DataDirLock> held;
    std::string ignored;
    mud::DataDirLock::Acquire(dir, held, ignored);
    _exit(0);  // no destructor runs: the kernel drops the lock
  }
  // Waits until the child has really exited; before that it could still hold the lock.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, first, detail), Result::kAcquired) << detail;
  EXPECT_EQ(mud::DataDirLock::Acquire(dir + "/missing", second, detail), Result::kUnavailable);
  fs::remove_all(dir);
}

}  // namespace
