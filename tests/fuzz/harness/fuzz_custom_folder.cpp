// The custom levels folder as a player may fill it: any names (within what a file system takes) and any
// bytes. The listing never crashes, hangs or reads past its caps; every file it lists under an id has a
// name that can be a level; and reading each as the game does names that file in every message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/levels/custom_levels.h"
#include "game/levels/level_loader.h"

namespace {
namespace fs = std::filesystem;
const fs::path& Folder() {
  static const fs::path dir = fs::temp_directory_path() / ("mudlark-fuzz-folder-" + std::to_string(::getpid()));
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mud::Log::SetQuiet(true);
  return 0;
}

// The input is files, each "NAME\nBYTES", separated by NUL bytes; a name keeps what a file name may hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  fs::create_directories(Folder(), ec);
  size_t files = 0;
  for (size_t from = 0; from <= input.size() && files < 300; ++files) {
    size_t end = input.find('\0', from);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view entry = input.substr(from, end - from);
    from = end + 1;
    const size_t cut = entry.find('\n');
    std::string name(entry.substr(0, std::min(cut, size_t{200})));
    for (char& c : name)
      if (c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") continue;
    std::ofstream(Folder() / name, std::ios::binary) << (cut == std::string_view::npos ? std::string_view() : entry.substr(cut + 1));
  }
  const game::levels::CustomLevelListing listing = game::levels::ListCustomLevels(Folder().string());
  if (listing.files.size() > game::levels::kMaxCustomLevels) std::abort();
  for (const game::levels::CustomLevelFile& f : listing.files) {
    if (!f.fileName.ends_with(".json") || f.fileName.front() == '.') std::abort();
    if (!f.id.empty() && (!game::levels::IsCustomLevelId(f.id) || f.id + ".json" != f.fileName)) std::abort();
    if (!f.problem.empty() || f.id.empty()) continue;
    const game::levels::LevelLoadResult r = game::levels::LoadLevelFile(f.path);
    for (const std::string& e : r.errors)
      if (!std::string_view(e).starts_with(f.fileName + ": ")) std::abort();
  }
  return 0;
}
