#include "engine/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mud {
namespace fs = std::filesystem;

std::string ResolveDataDir(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "mudlark").string();
  if (home && home[0] != '\0') return (fs::path(home) / ".local" / "share" / "mudlark").string();
  return {};
}

std::string DefaultDataDir() {
  const char* home = std::getenv("HOME");
  std::string passwdHome;
  if (!home || home[0] == '\0') {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      passwdHome = found->pw_dir;
    home = passwdHome.c_str();
  }
  std::string dir = ResolveDataDir(std::getenv("XDG_DATA_HOME"), home);
  if (dir.empty()) return dir;
  std::error_code ec;
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return dir;
}

}  // namespace mud
