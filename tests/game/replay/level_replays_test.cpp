// A level list's replay entries: the verified badge of a new best, which is re-run on a worker after the race
// and so may be vouched for only after the list is already on screen, comes up while the list shows; an
// entry that comes to stand for another level or mode (a CUSTOM page turned, another mode chosen) shows that
// one's replay in the same frame; the replay offered is the one of the board whose time the list shows; and a
// replay button whose level does not load leaves no request behind for a later race. Headless, a list that
// shows while the worker is still writing and re-running a best waits for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "engine/store/store.h"
#include "game/keys/store_keys.h"
#include "game/race/race_records.h"
#include "game/replay/level_replays.h"
#include "game/replay/replay_library.h"

namespace game::replay {
namespace {

namespace fs = std::filesystem;

// A completed run of `raceSteps` steps.
Replay CompletedRun(uint32_t raceSteps, std::string level = "1", Mode mode = Mode::TimeTrial, bool assisted = false) {
  Replay r;
  r.header.level = std::move(level);
  r.header.mode = mode;
  r.header.outcome = Outcome::Completed;
  r.header.assists.steering = assisted ? 2 : 0;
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

int TimeMs(uint32_t raceSteps) { return static_cast<int>(std::llround(raceSteps * 1000.0 / kStepRateHz)); }

// A list of `entries` entries in a scene of its own, shown, over a replays folder of its own.
class LevelReplayEntries : public testing::Test {
protected:
  void SetUp() override {
    mud::Log::SetQuiet(true);
    dir = fs::temp_directory_path() / ("mudlark-entries-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    engine.SetService<mud::Store>(store.get());
  }
  void TearDown() override { fs::remove_all(dir); }

  LevelReplays& MakeList(int entries, int mode) {
    engine.AddScene("List", [this, entries, mode](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::Object* list = s.CreateObject("List");
      auto* replays = list->AddComponent<LevelReplays>();
      replays->mode = mode;
      replays->replaysDir = dir.string();
      for (int i = 0; i < entries; ++i) {
        replays->replayButtons.emplace_back(s.CreateObject("replayButton" + std::to_string(i), list));
        replays->verifiedBadges.emplace_back(s.CreateObject("verifiedBadge" + std::to_string(i), list));
      }
      co_return;
    });
    EXPECT_TRUE(engine.LoadSceneImmediately("List"));
    return *engine.FindComponent<LevelReplays>();
  }
  bool Shown(const std::string& name) { return engine.Find("List/" + name)->activeSelf(); }
  // A best kept in the folder, with its record on its board.
  std::string KeepBest(uint32_t steps, const std::string& level, Mode mode, int storedMode, const LevelRef& ref,
                       bool assisted = false) {
    const ReplayLibrary::Kept kept = ReplayLibrary(dir.string()).Keep(CompletedRun(steps, level, mode, assisted));
    EXPECT_FALSE(kept.bestFile.empty()) << kept.error;
    BestRun record;
    record.timeMs = TimeMs(steps);
    record.carNumber = 1;
    EXPECT_TRUE(RaceRecords::OfferCompletedRun(engine, storedMode, ref, record, kMaxRunTimeMs,
                                               assisted ? RecordBoard::Assisted : RecordBoard::Unassisted));
    return kept.bestFile;
  }

  fs::path dir;
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::Engine engine;
};

TEST_F(LevelReplayEntries, AnEntryShowsTheReplayOfTheLevelItStandsForNowInTheChosenMode) {
  KeepBest(4000, "custom:alpine", Mode::TimeTrial, keys::kModeTimeTrial, LevelRef::Custom("alpine"));
  KeepBest(4200, "custom:bog", Mode::Race, keys::kModeMultiPlayer, LevelRef::Custom("bog"));
  // Two rows of a page: what each shows is the page's to say.
  std::vector<std::optional<LevelRef>> rows = {LevelRef::Custom("alpine"), std::nullopt};
  store->SetInt(keys::kMode, keys::kModeTimeTrial);
  LevelReplays& list = MakeList(2, LevelReplays::kChosenMode);
  list.levelOf = [&rows](int entry) { return rows[static_cast<size_t>(entry)]; };
  engine.Frame(1.0 / 60.0);
  EXPECT_TRUE(Shown("replayButton0"));
  EXPECT_FALSE(Shown("replayButton1")) << "an empty row has no entry";

  struct Step {
    const char* what;
    std::vector<std::optional<LevelRef>> rows;
    int mode;
    bool first, second;
  };
  const Step steps[] = {
      {"the page turned: bog has no time-trial best", {LevelRef::Custom("bog"), LevelRef::Custom("alpine")}, keys::kModeTimeTrial, false, true},
      {"race mode chosen: bog's race best, no race best of alpine", {LevelRef::Custom("bog"), LevelRef::Custom("alpine")}, keys::kModeMultiPlayer, true, false},
      {"a mode the lists do not have", {LevelRef::Custom("bog"), LevelRef::Custom("alpine")}, 7, false, false},
      {"back to time trial", {LevelRef::Custom("alpine"), std::nullopt}, keys::kModeTimeTrial, true, false},
  };
  for (const Step& step : steps) {
    rows = step.rows;
    store->SetInt(keys::kMode, step.mode);
    engine.Frame(0.0);  // no time passes: the entries follow at once, not at the next look
    EXPECT_EQ(Shown("replayButton0"), step.first) << step.what;
    EXPECT_EQ(Shown("replayButton1"), step.second) << step.what;
  }
}

TEST_F(LevelReplayEntries, TheReplayOfferedIsTheBestOfTheBoardTheListShows) {
  store->SetInt(keys::kMode, keys::kModeTimeTrial);
  LevelReplays& list = MakeList(2, keys::kModeTimeTrial);
  // Only runs with a driving assist finished level 1: the list shows "ASSISTED ...", and its replay.
  const std::string assisted = KeepBest(5000, "1", Mode::TimeTrial, keys::kModeTimeTrial, 1, true);
  EXPECT_EQ(list.BestFile(0), assisted);
  // Once a run without assists finishes, its time is the one shown, and so its replay, though slower.
  const std::string unassisted = KeepBest(5600, "1", Mode::TimeTrial, keys::kModeTimeTrial, 1, false);
  EXPECT_NE(unassisted, assisted);
  EXPECT_EQ(list.BestFile(0), unassisted);
  EXPECT_EQ(list.BestFile(1), "") << "level 2 has no best";
  // The badge vouches for the time shown: the assisted best's mark says nothing of the unassisted one.
  std::string error;
  ASSERT_TRUE(ReplayLibrary(dir.string()).MarkVerified(assisted, *ReplayLibrary::ReadBytes(assisted, error)));
  EXPECT_FALSE(list.IsVerified(0));
  ASSERT_TRUE(ReplayLibrary(dir.string()).MarkVerified(unassisted, *ReplayLibrary::ReadBytes(unassisted, error)));
  EXPECT_TRUE(list.IsVerified(0));
}

TEST_F(LevelReplayEntries, AReplayButtonWhoseLevelDoesNotLoadLeavesNoRequestBehind) {
  const std::string best = KeepBest(4000, "1", Mode::Free, keys::kModeFree, 1);
  LevelReplays& list = MakeList(2, keys::kModeFree);
  std::vector<int> asked;
  bool loads = false;
  std::string requestSeen;
  list.open = [&](int entry) {
    asked.push_back(entry);
    requestSeen = store->GetString(keys::kWatchReplay);
    return loads;
  };
  list.Watch(0);
  EXPECT_EQ(requestSeen, best) << "the race scene about to be built finds the replay";
  EXPECT_EQ(store->GetString(keys::kWatchReplay), "") << "no load began: a later race must not take it";
  loads = true;
  list.Watch(0);
  EXPECT_EQ(store->GetString(keys::kWatchReplay), best);
  list.Watch(1);
  EXPECT_EQ(asked, (std::vector<int>{0, 0})) << "an entry without a replay loads nothing";
  EXPECT_EQ(store->GetString(keys::kWatchReplay), best);
}

// The race hands its run to the worker, which writes the best, then re-runs it and marks it: slowly, as on a
// busy machine. A headless list that shows meanwhile finishes that work first and shows both at once.
TEST_F(LevelReplayEntries, AHeadlessListWaitsForTheWorkersBestAndItsVerdict) {
  constexpr uint32_t kSteps = 4000;
  BestRun record;
  record.timeMs = TimeMs(kSteps);
  record.carNumber = 1;
  ASSERT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 1, record));
  mud::WorkQueue work;
  engine.SetService<mud::WorkQueue>(&work);
  const std::string folder = dir.string();
  work.Post([folder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ReplayLibrary(folder).Keep(CompletedRun(kSteps));
  });
  work.Post([folder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const ReplayLibrary library(folder);
    const std::string best = library.BestFile(Mode::TimeTrial, "1", false);
    std::string error;
    if (const std::optional<std::string> bytes = ReplayLibrary::ReadBytes(best, error)) library.MarkVerified(best, *bytes);
  });
  engine.AddScene("HeadlessList", [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
    mud::Object* list = s.CreateObject("List");
    auto* replays = list->AddComponent<LevelReplays>();
    replays->mode = keys::kModeTimeTrial;
    replays->replaysDir = dir.string();
    replays->waitForWork = true;
    replays->replayButtons.emplace_back(s.CreateObject("replayButton0", list));
    replays->verifiedBadges.emplace_back(s.CreateObject("verifiedBadge0", list));
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("HeadlessList"));
  engine.Frame(0.0);  // no time passes: no later look could find them
  EXPECT_TRUE(Shown("replayButton0"));
  EXPECT_TRUE(Shown("verifiedBadge0")) << "shown as the list shows, with no frame or look in between";
  engine.SetService<mud::WorkQueue>(nullptr);
}

}  // namespace
}  // namespace game::replay
