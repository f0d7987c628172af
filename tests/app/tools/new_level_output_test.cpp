// Where --new-level may write, checked before its first candidate is made: an existing folder, or a file in
// one; a folder that is not there is refused at once, without a single candidate raced.
#include "app/tools/new_level.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace mud::app {
namespace {

namespace fs = std::filesystem;

class OutputPath : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("new_level_out_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    std::ofstream(root / "levels" / "taken.json") << "{}";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string At(const std::string& relative) const { return (root / relative).string(); }
  fs::path root;
};

TEST_F(OutputPath, IsAnExistingFolderOrAFileInOne) {
  struct Case {
    std::string out;
    std::string problem;  // empty: writable
  };
  const Case cases[] = {
      {At("levels"), ""},
      {At("levels/"), ""},
      {At("levels/mine.json"), ""},
      {At("levels/taken.json"), ""},  // replaced whole, as the generator writes atomically
      {"mine.json", ""},               // the working folder
      {At("gone/mine.json"), "no folder '" + At("gone") + "' to write mine.json into"},
      {At("gone/deeper/"), "no folder '" + At("gone/deeper/") + "'"},
      {At("levels/taken.json/mine.json"), "no folder '" + At("levels/taken.json") + "' to write mine.json into"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputPathProblem(c.out), c.problem) << c.out;
}

TEST_F(OutputPath, AMissingFolderStopsTheGeneratorBeforeItsFirstCandidate) {
  Engine engine;
  NewLevelOptions options;
  options.seed = 4;
  options.outPath = At("gone/mine.json");
  options.validation.assetsDir = At("no-assets");  // never read: the output is checked first
  int scenesMade = 0;
  std::ostringstream out, err;
  const int exitCode = MakeNewLevel(engine, out, err, options, [&scenesMade](const std::string&, const std::string&) {
    ++scenesMade;
    return std::string("Candidate");
  });
  EXPECT_EQ(exitCode, 2);
  EXPECT_EQ(out.str(), "") << "no candidate made";
  EXPECT_EQ(scenesMade, 0);
  EXPECT_EQ(err.str(), "mudlark: --out: no folder '" + At("gone") + "' to write mine.json into\n");
}

}  // namespace
}  // namespace mud::app
