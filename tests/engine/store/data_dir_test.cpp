#include "engine/store/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

namespace {
namespace fs = std::filesystem;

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
}

class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDir, DefaultCreatesAPrivateDirectory) {
  std::string base = (fs::temp_directory_path() / "mudlark-datadir-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const std::string xdg = base + "/share";
  {
    ScopedEnv env("XDG_DATA_HOME", xdg);
    const std::string dir = mud::DefaultDataDir();
    EXPECT_EQ(dir, xdg + "/mudlark");
    ASSERT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  fs::remove_all(base);
}

}  // namespace
