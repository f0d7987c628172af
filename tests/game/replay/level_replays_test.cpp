// A level list's replay entries: the verified badge of a new best, which is re-run on a worker after the race
// and so may be vouched for only after the list is already on screen, comes up while the list shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/keys/store_keys.h"
#include "game/race/race_records.h"
#include "game/replay/level_replays.h"
#include "game/replay/replay_library.h"

namespace game::replay {
namespace {

namespace fs = std::filesystem;

// A completed time trial of level 1 of `raceSteps` steps.
Replay CompletedRun(uint32_t raceSteps) {
  Replay r;
  r.header.level = "1";
  r.header.mode = Mode::TimeTrial;
  r.header.outcome = Outcome::Completed;
  AddFrame(r, 1.0 / 60.0, 0, {});
  for (uint32_t i = 0; i < raceSteps + 480; ++i) AddControls(r, {0.0f, 1.0f, 0.0f, 0.0f, false});
  r.header.outcomeSteps = raceSteps + 480;
  r.header.raceSteps = raceSteps;
  return r;
}

TEST(LevelReplays, ABestVouchedForWhileTheListShowsGetsItsBadgeThere) {
  mud::Log::SetQuiet(true);
  const fs::path dir = fs::temp_directory_path() / ("mudlark-level-replays-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto store = mud::Store::InMemory();
  mud::Engine engine;
  engine.SetService<mud::Store>(store.get());
  engine.AddScene("List", [&dir](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
    mud::Object* list = s.CreateObject("TimeTrialList");
    auto* replays = list->AddComponent<LevelReplays>();
    replays->mode = keys::kModeTimeTrial;
    replays->replaysDir = dir.string();
    replays->replayButtons.emplace_back(s.CreateObject("replayButton", list));
    replays->verifiedBadges.emplace_back(s.CreateObject("verifiedBadge", list));
    list->SetActive(false);
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("List"));

  // The race kept its best and its record; the worker has not vouched for it yet.
  constexpr uint32_t kSteps = 5000;
  const ReplayLibrary library(dir.string());
  const ReplayLibrary::Kept kept = library.Keep(CompletedRun(kSteps));
  ASSERT_FALSE(kept.bestFile.empty()) << kept.error;
  BestRun record;
  record.timeMs = static_cast<int>(std::llround(kSteps * 1000.0 / kStepRateHz));
  record.carNumber = 1;
  ASSERT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 1, record));

  engine.Find("TimeTrialList")->SetActive(true);
  mud::Object* badge = engine.Find("TimeTrialList/verifiedBadge");
  engine.Frame(1.0 / 60.0);
  EXPECT_TRUE(engine.Find("TimeTrialList/replayButton")->activeSelf());
  EXPECT_FALSE(badge->activeSelf()) << "not vouched for yet";

  std::string error;
  const std::optional<std::string> bytes = ReplayLibrary::ReadBytes(kept.bestFile, error);
  ASSERT_TRUE(bytes) << error;
  ASSERT_TRUE(library.MarkVerified(kept.bestFile, *bytes));
  for (int frame = 0; frame < 60 && !badge->activeSelf(); ++frame) engine.Frame(1.0 / 60.0);
  EXPECT_TRUE(badge->activeSelf()) << "the verdict came while the list showed, and a second passed";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace game::replay
