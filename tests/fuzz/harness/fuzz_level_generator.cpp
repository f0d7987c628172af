// The level generator on any seed, theme and candidate: it never crashes or loops, the same input gives the
// same bytes, and what it writes is a level the strict reader takes whole, or refuses only for the shape of
// its route (which the validator loop skips): never a field out of its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/levels/level_generator.h"
#include "game/levels/level_loader.h"

namespace {
const std::vector<game::levels::ThemeTemplate>& Themes() {
  static const std::vector<game::levels::ThemeTemplate> themes = [] {
    std::string error;
    auto t = game::levels::LoadThemeTemplates(MUDLARK_ASSETS, error);
    if (t.empty()) std::abort();  // the fuzzer needs the built-in levels
    return t;
  }();
  return themes;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mud::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t seed = 0;
  std::memcpy(&seed, data, std::min(size, sizeof seed));
  const int theme = size > 8 ? static_cast<int>(data[8] % 12) - 1 : -1;  // -1 and out of range: the seed's own
  const int candidate = size > 9 ? data[9] % 64 : 0;
  const game::levels::GeneratedLevel g = game::levels::GenerateLevel(Themes(), seed, theme, candidate);
  if (g.json.empty()) return 0;
  if (game::levels::GenerateLevel(Themes(), seed, theme, candidate).json != g.json) std::abort();
  const game::levels::LevelLoadResult loaded = game::levels::ParseLevel(g.json, "generated.json");
  for (const std::string& e : loaded.errors)
    if (e.find("generated.json: route.points: ") != 0) std::abort();
  if (loaded.ok() && (loaded.level->opponents.size() < 3 || loaded.level->opponents.size() > 5)) std::abort();
  return 0;
}
