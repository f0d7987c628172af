#include "scenes/race_replays.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>

#include "engine/core/log.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_theme.h"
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
  // On a thread of its own even when called on the game's (a scene without a work queue): the re-run's race
  // has its own static instances there, and its own race says nothing.
  const Verdict verdict = std::async(std::launch::async, [&] {
                            const mud::Log::ThreadSilence quiet;
                            return VerifyReplay(*bytes, context);
                          }).get();
  mud::Log::Line("replay: new best " + kept.bestFile + ": " + verdict.line);
  if (verdict.kind == Verdict::Kind::kVerified) library.MarkVerified(kept.bestFile, *bytes);
}

namespace {

namespace replay = game::replay;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A replay that could drive the ghost of a time trial on `levelId`.
struct GhostCandidate {
  replay::Replay replay;
  std::string label;  // for the player
};

// The candidate's ghost: its re-run's poses, or the reason it cannot be raced.
std::optional<game::BestRun> ReRunForGhost(const GhostCandidate& c, const SceneContext& places,
                                           const std::atomic<bool>& cancelled, std::string& refusal) {
  ReplaySim sim(c.replay, places);
  std::string error;
  if (!sim.Start(error)) {
    refusal = c.label + ": " + error;
    return std::nullopt;
  }
  while (!cancelled && sim.Play(240)) {
  }
  if (cancelled) return std::nullopt;
  const replay::RunRecorder* rerun = sim.recorder();
  const game::RaceContext* race = game::RaceContext::Of(*sim.engine());
  if (!rerun || !race || Compare(c.replay, rerun->replay(), rerun->finished()).kind != Verdict::Kind::kVerified) {
    refusal = c.label + " does not re-run the same on this version of the game";
    return std::nullopt;
  }
  game::BestRun run;
  const replay::Header& h = c.replay.header;
  run.timeMs = static_cast<int>(std::llround(h.raceSteps * 1000.0 / replay::kStepRateHz));
  run.carNumber = h.carNumber;
  run.versions = {h.levelHash, h.carHash};
  run.recording = race->run().recording();
  return run;
}

}  // namespace

game::GhostOffer FindGhost(const SceneContext& context, const std::string& levelId, mud::WorkQueue* writes,
                           const std::atomic<bool>& cancelled) {
  const mud::Log::ThreadSilence quiet;  // the re-runs' own races say nothing
  if (writes) writes->Drain();          // the last run's files first: its best may be this race's ghost
  const replay::ReplayLibrary library(context.replaysDir);
  game::GhostOffer offer;
  std::vector<GhostCandidate> candidates;
  // A file meant for this race is passed over with the reason; the player's other files only when they are
  // runs of this level against the clock.
  auto consider = [&](const std::string& path, std::string label, bool meantForThisRace) {
    const replay::ReadResult read = replay::ReplayLibrary::ReadFile(path);
    auto pass = [&](const std::string& why) {
      if (meantForThisRace && offer.refusal.empty()) offer.refusal = label + ": " + why;
    };
    if (!read.replay) return pass(read.message);
    const replay::Header& h = read.replay->header;
    if (h.level != levelId || h.mode != replay::Mode::TimeTrial)
      return pass("a run of level " + h.level + " in " + std::string(replay::ModeWord(h.mode)));
    if (h.outcome != replay::Outcome::Completed) return pass("a run that did not finish");
    meantForThisRace = true;  // from here on, a run of this very race: say why it cannot be raced
    if (const std::string why = RefusalOf(h, context); !why.empty()) return pass(why);
    candidates.push_back({*read.replay, std::move(label)});
  };
  if (!context.ghostFile.empty()) consider(context.ghostFile, FileName(context.ghostFile), true);
  {
    // Then the player's dropped files, the fastest first, after the one given on the command line.
    std::vector<GhostCandidate> given;
    std::swap(candidates, given);
    for (const std::string& path : library.DroppedFiles()) consider(path, FileName(path), false);
    std::stable_sort(candidates.begin(), candidates.end(), [](const GhostCandidate& a, const GhostCandidate& b) {
      return a.replay.header.raceSteps < b.replay.header.raceSteps;
    });
    candidates.insert(candidates.begin(), given.begin(), given.end());
  }
  const std::string best = library.BestFile(replay::Mode::TimeTrial, levelId);
  if (std::filesystem::exists(best)) consider(best, "YOUR BEST", false);
  for (const GhostCandidate& c : candidates) {
    if (cancelled) return {};
    std::string refusal;
    if (auto run = ReRunForGhost(c, context, cancelled, refusal)) {
      offer.run = std::move(run);
      offer.from = c.label;
      return offer;
    }
    if (offer.refusal.empty()) offer.refusal = refusal;
  }
  return offer;
}

void AddReplays(mud::Scene& scene, const SceneContext& context, const std::string& levelId, uint64_t levelVersion,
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
  if (mud::Object* driver = scene.Find("GhostDriver"))
    if (auto* ghost = driver->GetComponent<game::GhostCar>()) {
      ghost->waitForGhost = context.headless;
      ghost->findGhost = [context, levelId, writes = engine.service<mud::WorkQueue>()](const std::atomic<bool>& cancelled) {
        return FindGhost(context, levelId, writes, cancelled);
      };
      // Whose ghost it is, or why a file cannot be raced: over the speed card while the start card shows.
      const mud::ui::Theme& theme = mud::ui::DefaultTheme();
      if (mud::Object* start = scene.Find("startPanel")) {
        mud::Object* text = mud::ui::CreateText(start, "ghostNotice", "", theme.smallFontSize,
                                                mud::ui::Placement::At(mud::ui::anchor::Bottom, {0, -140}, {1040, 84}));
        mud::ui::TextOn(text)->color = theme.accent;
        mud::ui::TextOn(text)->outlineWidth = 3;
        text->SetActive(false);
        ghost->notice = mud::ui::TextOn(text);
      }
    }
  recorder->onRecorded = [&engine, context](const game::replay::Replay& run) {
    if (auto* queue = engine.service<mud::WorkQueue>())
      queue->Post([run, context] { KeepReplay(run, context); });
    else
      KeepReplay(run, context);
  };
}

}  // namespace scenes::race
