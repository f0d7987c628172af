// The best-run record on any bytes (a damaged or hand-edited store value): it reads as nothing or as a run
// the level could hold, whose ghost stays finite wherever it is asked, and which writes back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <glm/geometric.hpp>

#include "game/race/best_run.h"

namespace {

void Check(std::string_view text, const game::RunLimits& limits) {
  std::string reason;
  const auto run = game::DecodeBestRun(text, &reason, limits);
  if (run.has_value() != game::DecodeBestTimeMs(text, limits.maxTimeMs).has_value()) std::abort();
  if (!run) {
    if (reason.empty()) std::abort();
    return;
  }
  if (run->timeMs < 1 || run->timeMs > limits.maxTimeMs || run->carNumber < 1) std::abort();
  const auto& poses = run->recording.samples();
  if (poses.size() > game::GhostRecording::kMaxSamples) std::abort();
  for (const game::GhostPose& p : poses) {
    for (int k = 0; k < 3; ++k)
      if (!(p.positionM[k] >= limits.minM[k] && p.positionM[k] <= limits.maxM[k])) std::abort();
    if (!(std::abs(glm::length(p.rotation) - 1.0f) < 1e-3f)) std::abort();
  }
  if (!run->recording.Empty()) {
    const double last = run->recording.LastStep();
    for (double step : {0.0, 0.5, last * 0.37, last - 0.25, last}) {
      const auto pose = run->recording.PoseAt(step);
      if (!pose) std::abort();
      for (int k = 0; k < 3; ++k)
        if (!std::isfinite(pose->positionM[k])) std::abort();
      if (!std::isfinite(glm::dot(pose->rotation, pose->rotation))) std::abort();
    }
  }
  // What was read writes back to a text that reads the same.
  const auto again = game::DecodeBestRun(game::EncodeBestRun(*run), nullptr, limits);
  if (!again || again->timeMs != run->timeMs || again->carNumber != run->carNumber ||
      again->recording.SampleCount() != run->recording.SampleCount())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, game::RunLimits{});
  game::RunLimits level;
  level.minM = {-612, -80, -612};
  level.maxM = {612, 420, 612};
  level.maxTimeMs = 120'000;
  Check(text, level);
  return 0;
}
