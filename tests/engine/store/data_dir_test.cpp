#include "engine/store/data_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kHeldByAnother);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(detail, "pid " + std::to_string(getpid()));
  first.reset();
  ASSERT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kAcquired);
  second.reset();

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::unique_ptr<mud::DataDirLock> held;
    std::string ignored;
    mud::DataDirLock::Acquire(dir, held, ignored);
    _exit(0);  // no destructor runs: the kernel drops the lock
  }
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, first, detail), Result::kAcquired) << detail;
  // A directory that is not there holds no progress to protect: the store cannot be there either.
  EXPECT_EQ(mud::DataDirLock::Acquire(dir + "/missing", second, detail), Result::kNoDirectory);
  fs::remove_all(dir);
}

// Something else under the lock file's name (a directory, a FIFO, a link) must not let two copies in: the
// lock falls back to the data directory itself, says what is in the way, and leaves it as it was.
struct InTheWayCase {
  const char* name;
  const char* named;  // what the message calls it
  void (*make)(const std::string& lockPath, const std::string& dir);
  bool (*stillThere)(const fs::path& lockPath);
};

const InTheWayCase kInTheWay[] = {
    {"Directory", "is a directory", [](const std::string& p, const std::string&) { fs::create_directory(p); },
     [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }},
    {"Fifo", "is a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
    {"SymbolicLink", "is a symbolic link",
     [](const std::string& p, const std::string& dir) {
       const std::string target = dir + "/elsewhere";
       FILE* f = fopen(target.c_str(), "w");
       ASSERT_NE(f, nullptr);
       fclose(f);
       ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
     },
     [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }},
};

class DataDirLockInTheWay : public testing::TestWithParam<InTheWayCase> {};

TEST_P(DataDirLockInTheWay, OneCopyAtATimeAllTheSame) {
  std::string dir = (fs::temp_directory_path() / "mudlark-lock-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string lockPath = dir + "/mudlark.lock";
  GetParam().make(lockPath, dir);
  using Result = mud::DataDirLock::Result;
  std::unique_ptr<mud::DataDirLock> first, second;
  std::string detail;
  ASSERT_EQ(mud::DataDirLock::Acquire(dir, first, detail), Result::kAcquired) << detail;
  EXPECT_NE(detail.find(lockPath + " " + GetParam().named), std::string::npos) << detail;
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kHeldByAnother) << detail;
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, second, detail), Result::kAcquired) << detail;
  second.reset();
  EXPECT_TRUE(GetParam().stillThere(lockPath)) << "left as it was";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(LockFile, DataDirLockInTheWay, testing::ValuesIn(kInTheWay),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy that holds the lock file the way earlier versions of the game did (the file alone) keeps a newer
// copy out, and the other way round.
TEST(DataDirLock, TheLockFileAloneStillKeepsASecondCopyOut) {
  std::string dir = (fs::temp_directory_path() / "mudlark-lock-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const int fd = open((dir + "/mudlark.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  std::unique_ptr<mud::DataDirLock> lock;
  std::string detail;
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, lock, detail), mud::DataDirLock::Result::kHeldByAnother);
  close(fd);
  EXPECT_EQ(mud::DataDirLock::Acquire(dir, lock, detail), mud::DataDirLock::Result::kAcquired) << detail;
  EXPECT_TRUE(detail.empty()) << detail;
  fs::remove_all(dir);
}

}  // namespace
