// The level loader on any bytes: a file is accepted or refused with messages naming the file, and an
// accepted one holds only values the game can build (finite, inside its ranges).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "game/levels/level_loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mud::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const game::levels::LevelLoadResult result = game::levels::ParseLevel(text, "level01.json");
  for (const auto& error : result.errors)
    if (!std::string_view(error).starts_with("level01.json: ")) std::abort();
  if (!result.ok()) return 0;
  const game::levels::LevelData& level = *result.level;
  const float half = level.terrain.SizeM() * 0.5f;
  for (const auto& p : level.routeControlM)
    if (!(std::abs(p.x) <= half && std::abs(p.y) <= half)) std::abort();
  for (const auto& cp : level.checkpoints)
    if (!std::isfinite(cp.timeToAdd) || !std::isfinite(cp.place.atM)) std::abort();
  if (!std::isfinite(level.timing.levelTime) || level.timing.levelTime <= 0) std::abort();
  return 0;
}
