#include "app/demo_race.h"

#include <chrono>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/store/store.h"
#include "game/race/game_manager.h"
#include "game/shell/store_keys.h"

namespace mud::app {

RaceSummary RunRaceToOutcome(Engine& engine, Store& store, double frameSeconds, double limitVirtualSeconds,
                             const std::function<bool()>& tryAutopilot) {
  RaceSummary summary;
  const auto wallStart = std::chrono::steady_clock::now();
  const double virtualStart = engine.time().unscaledTime();
  double startedAt = -1;
  bool autopilotOn = false;
  while (engine.time().unscaledTime() - virtualStart < limitVirtualSeconds && !engine.quitRequested()) {
    engine.Frame(frameSeconds);
    const game::GameManager* gm = game::GameManager::instance;
    if (!gm) continue;
    if (!autopilotOn && tryAutopilot) autopilotOn = tryAutopilot();
    if (gm->isGameStarted && startedAt < 0) startedAt = engine.time().time();
    if (gm->isLevelCompleted || gm->isLevelFailed) {
      summary.outcome = gm->isLevelCompleted ? "completed" : "failed";
      summary.raceSeconds = startedAt >= 0 ? engine.time().time() - startedAt : 0;
      // Let the result routine pay out and show its panel.
      for (int i = 0; i < 600 && !engine.quitRequested(); ++i) engine.Frame(frameSeconds);
      break;
    }
  }
  if (summary.outcome.empty()) summary.outcome = "unfinished";
  summary.scene = engine.activeScene() ? engine.activeScene()->name() : "";
  summary.earning = store.GetInt(game::keys::kEarning);
  summary.totalCoins = store.GetInt(game::keys::kTotalEarning);
  summary.virtualSeconds = engine.time().unscaledTime() - virtualStart;
  summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return summary;
}

std::string FormatSummary(const RaceSummary& s) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "Race summary\n"
                "  scene            %s\n"
                "  outcome          %s\n"
                "  race time        %.1f s\n"
                "  coins earned     %d (total %d)\n"
                "  simulated        %.1f s in %.2f s of wall time (%.0fx real time)\n",
                s.scene.c_str(), s.outcome.c_str(), s.raceSeconds, s.earning, s.totalCoins, s.virtualSeconds,
                s.wallSeconds, s.wallSeconds > 0 ? s.virtualSeconds / s.wallSeconds : 0.0);
  return buffer;
}

}  // namespace mud::app
