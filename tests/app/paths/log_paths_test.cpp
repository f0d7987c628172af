// Data directories whose names hold a newline: every message that names the place writes the newline as
// \x0a, so a name can never start a log line of its own (the log is read by people and by tools).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "engine/core/log.h"
#include "engine/store/data_dir.h"

namespace mud::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kForged = "store: forged line";

struct PathCase {
  const char* name;
  // Makes the data directory (or not) and returns it; may hold its lock in `held`.
  std::string (*prepare)(const fs::path& base, std::unique_ptr<DataDirLock>& held);
  int exitCode;
  const char* message;  // a message naming the place
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kCases[] = {
    {"DirectoryCannotBeCreated",
     [](const fs::path&, std::unique_ptr<DataDirLock>&) { return std::string("/proc/mudlark-test\n") + kForged; }, 0,
     "Cannot create data directory"},
    {"HeldByAnotherCopy",
     [](const fs::path& base, std::unique_ptr<DataDirLock>& held) {
       const std::string dir = (base / (std::string("saves\n") + kForged)).string();
       fs::create_directories(dir);
       std::string detail;
       EXPECT_EQ(DataDirLock::Acquire(dir, held, detail), DataDirLock::Result::kAcquired) << detail;
       return dir;
     },
     1, "another copy of the game"},
    {"LockFileInTheWay",
     [](const fs::path& base, std::unique_ptr<DataDirLock>&) {
       const std::string dir = (base / (std::string("saves\n") + kForged)).string();
       fs::create_directories(dir + "/mudlark.lock");
       return dir;
     },
     0, "mudlark.lock is a directory"},
};

class LogPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(LogPaths, ANewlineInTheDataDirectoryCannotStartALogLine) {
  const fs::path base = fs::temp_directory_path() / (std::string("mudlark-paths-") + GetParam().name);
  fs::remove_all(base);
  fs::create_directories(base);
  const std::string script = (base / "quit.mud").string();
  std::ofstream(script) << "quit\n";
  std::unique_ptr<DataDirLock> held;
  Options options;
  options.headless = true;
  options.seed = 7;
  options.scriptPath = script;
  options.dataDir = GetParam().prepare(base, held);

  Log::SetQuiet(true);
  Log::ClearRecent();
  const int exitCode = GameApp(options).Run();
  Log::CloseFile();
  EXPECT_EQ(exitCode, GetParam().exitCode);
  int naming = 0;
  for (const std::string& line : Log::Recent()) {
    EXPECT_NE(line.rfind(kForged, 0), 0u) << "a line started by the directory's name: " << line;
    if (line.find(GetParam().message) != std::string::npos) {
      ++naming;
      EXPECT_NE(line.find(std::string("\\x0a") + kForged), std::string::npos) << line;
    }
  }
  EXPECT_GE(naming, 1) << "no line says: " << GetParam().message;
  held.reset();
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Places, LogPaths, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::app
