#include "scenes/race_replays.h"

#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "game/replay/replay_library.h"
#include "game/replay/run_recorder.h"
#include "scenes/replay_sim.h"

#ifndef MUDLARK_VERSION
#define MUDLARK_VERSION "0.0.0"
#endif

namespace scenes::race {

std::string ReplayLevelId(const RaceLevelSource& source) {
  return source.customId.empty() ? std::to_string(source.builtInNumber) : "custom:" + source.customId;
}

void KeepReplay(const game::replay::Replay& replay, const SceneContext& context) {
  const game::replay::ReplayLibrary library(context.replaysDir);
  const game::replay::ReplayLibrary::Kept kept = library.Keep(replay);
  if (!kept.error.empty()) mud::Log::Line("replay: not kept: " + kept.error);
  if (!kept.runFile.empty()) mud::Log::Line("replay: kept " + kept.runFile);
  if (kept.bestFile.empty()) return;
  // A new best is checked at once, so the level list can vouch for it.
  std::string error;
  const std::optional<std::string> bytes = game::replay::ReplayLibrary::ReadBytes(kept.bestFile, error);
  if (!bytes) {
    mud::Log::Line("replay: cannot read back " + kept.bestFile + ": " + error);
    return;
  }
  const Verdict verdict = [&] {
    const mud::Log::ThreadSilence quiet;  // the re-run's own race says nothing
    return VerifyReplay(*bytes, context);
  }();
  mud::Log::Line("replay: new best " + kept.bestFile + ": " + verdict.line);
  if (verdict.kind == Verdict::Kind::kVerified) library.MarkVerified(kept.bestFile, *bytes);
}

void AddRunRecorder(mud::Scene& scene, const SceneContext& context, const std::string& levelId, uint64_t levelVersion,
                    const std::vector<uint64_t>& carVersions, uint64_t rivalSeed) {
  auto* recorder = scene.CreateObject("RunRecorder")->AddComponent<game::replay::RunRecorder>();
  recorder->levelId = levelId;
  recorder->levelHash = levelVersion;
  recorder->carHashes = carVersions;
  recorder->seed = rivalSeed;
  recorder->gameVersion = MUDLARK_VERSION;
  if (const game::RaceContext* race = game::RaceContext::Of(scene)) {
    recorder->run = race->runRef;
    recorder->progress = race->progressRef;
  }
  if (context.replaysDir.empty()) return;
  mud::Engine& engine = scene.engine();
  recorder->onRecorded = [&engine, context](const game::replay::Replay& run) {
    if (auto* queue = engine.service<mud::WorkQueue>())
      queue->Post([run, context] { KeepReplay(run, context); });
    else
      KeepReplay(run, context);
  };
}

}  // namespace scenes::race
