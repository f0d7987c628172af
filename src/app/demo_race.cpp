/*
 * Steps the engine frame by frame until a race ends, virtual time runs out or a quit is requested,
 * then gathers the figures and formats them as text. Virtual time sets the limit, and the steady
 * wall clock shows how fast the simulation ran.
 */
#include "app/demo_race.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "engine/core/engine.h"
#include "engine/store/store.h"
#include "game/race/game_manager.h"
#include "game/keys/store_keys.h"

namespace mud::app {

RaceSummary RunRaceToOutcome(Engine& engine, Store& store, double frameSeconds, double limitVirtualSeconds,
                             const std::function<bool()>& tryAutopilot) {
  RaceSummary summary;
  const auto wallStart = std::chrono::steady_clock::now();
  const double virtualStart = engine.time().unscaledTime();
  // Negative means the race has not been seen to start.
  double startedAt = -1;
  bool autopilotOn = false;
  std::optional<std::chrono::steady_clock::time_point> raceWallStart;
  double raceVirtualStart = 0;
  while (engine.time().unscaledTime() - virtualStart < limitVirtualSeconds && !engine.quitRequested()) {
    engine.Frame(frameSeconds);
    // Looked up again after each frame, not kept, as a frame may change what is loaded. Frames
    // without a controller still use up the limit.
    const game::GameManager* gm = game::RaceContext::ControllerOf(engine);
    if (!gm) continue;
    if (!raceWallStart) {
      raceWallStart = std::chrono::steady_clock::now();
      raceVirtualStart = engine.time().unscaledTime();
      summary.loadWallSeconds = std::chrono::duration<double>(*raceWallStart - wallStart).count();
    }
    // Tried once a frame until it reports success.
    if (!autopilotOn && tryAutopilot) autopilotOn = tryAutopilot();
    if (gm->isGameStarted && startedAt < 0) startedAt = engine.time().time();
    // Completed wins if both flags are set. The race time is taken before the extra frames, which
    // are not held to the limit: 600 of them at 1/60 s add 10 virtual seconds.
    if (gm->isLevelCompleted || gm->isLevelFailed) {
      summary.outcome = gm->isLevelCompleted ? "completed" : "failed";
      summary.raceSeconds = startedAt >= 0 ? engine.time().time() - startedAt : 0;
      // Let the result routine pay out and show its panel.
      for (int i = 0; i < 600 && !engine.quitRequested(); ++i) engine.Frame(frameSeconds);
      break;
    }
  }
  // Reached through the limit or an early quit.
  if (summary.outcome.empty()) summary.outcome = "unfinished";
  summary.scene = engine.activeScene() ? engine.activeScene()->name() : "";
  // Read after the extra frames, so coins paid out during them are counted.
  summary.earning = store.GetInt(game::keys::kEarning);
  summary.totalCoins = store.GetInt(game::keys::kTotalEarning);
  summary.virtualSeconds = engine.time().unscaledTime() - virtualStart;
  const auto wallEnd = std::chrono::steady_clock::now();
  summary.wallSeconds = std::chrono::duration<double>(wallEnd - wallStart).count();
  if (raceWallStart) {
    const double raceWall = std::chrono::duration<double>(wallEnd - *raceWallStart).count();
    // Leaves out the scene build but includes the extra frames: 90 virtual seconds in 1.5 wall
    // seconds gives 60.
    summary.raceSpeedup = raceWall > 0 ? (engine.time().unscaledTime() - raceVirtualStart) / raceWall : 0;
  }
  return summary;
}

std::string FormatSummary(const RaceSummary& s) {
  char buffer[512];
  // Output beyond the buffer is cut off, so a very long scene name costs the last lines.
  std::snprintf(buffer, sizeof buffer,
                "Race summary\n"
                "  scene            %s\n"
                "  outcome          %s\n"
                "  race time        %.1f s\n"
                "  coins earned     %d (total %d)\n"
                "  simulated        %.1f s in %.2f s of wall time (scene build %.2f s; racing ran %.0fx real time)\n",
                s.scene.c_str(), s.outcome.c_str(), s.raceSeconds, s.earning, s.totalCoins, s.virtualSeconds,
                s.wallSeconds, s.loadWallSeconds, s.raceSpeedup);
  return buffer;
}

}  // namespace mud::app
