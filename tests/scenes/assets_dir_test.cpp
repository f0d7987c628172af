// Where the game reads its data files from: the environment, an installed copy beside the program, or the
// source tree for a program still in its build tree; never the source tree for an installed copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenes/scene_catalogue.h"

namespace scenes {
namespace {

namespace fs = std::filesystem;

TEST(AssetsDir, EnvironmentThenInstalledCopyThenBuildTree) {
  const fs::path root = fs::temp_directory_path() / "mudlark-assets-dir";
  fs::remove_all(root);
  fs::create_directories(root / "opt/bin");
  fs::create_directories(root / "opt/share/mudlark/assets");
  std::ofstream(root / "opt/share/mudlark/assets/cars.json") << "{}";
  fs::create_directories(root / "usr/bin");
  const std::string rel = "../share/mudlark/assets";
  const std::string build = (root / "build").string(), source = "/src/mudlark/assets";
  struct Case {
    const char* name;
    const char* environment;
    std::string exeDir;
    std::string expected;
  };
  const Case cases[] = {
      {"the environment wins", "/data/assets", (root / "opt/bin").string(), "/data/assets"},
      {"an installed copy reads its own share folder", nullptr, (root / "opt/bin").string(),
       (root / "opt/share/mudlark/assets").string()},
      {"a program in its build tree reads the source", nullptr, build + "/src/app", source},
      // Installed without its data (broken package): still its own place, never the source tree.
      {"an installed copy never reads the source tree", nullptr, (root / "usr/bin").string(),
       (root / "usr/share/mudlark/assets").string()},
      {"a folder that only starts like the build tree", nullptr, build + "-old/src/app",
       (root / "build-old/src/share/mudlark/assets").string()},
      {"an empty environment is no setting", "", build + "/src/app", source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseAssetsDir(c.environment, c.exeDir, rel, build, source), c.expected);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace scenes
