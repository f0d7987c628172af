// Best times per level and mode: a completed run is kept only when it beats the stored one, a damaged value
// gives way to the next completed run, levels and modes keep their own records, and a process killed while
// writing records never loses an acknowledged best nor leaves one that does not read back whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/race/level_best_times.h"
#include "game/race/race_records.h"
#include "support/case_name.h"
#include "game/keys/store_keys.h"
#include "game/settings/settings_keys.h"
#include "support/kill_harness.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The versions 11 and 22 are the level and car versions that the ghost lookups below must present.
// Passing 0 poses gives a run that has a time but no recording.
BestRun RunOf(int timeMs, int poses = 60) {
  BestRun run;
  run.timeMs = timeMs;
  run.carNumber = 1;
  run.versions = {11, 22};
  // The poses carry the time, so a reader can tell a record's recording belongs to its own time.
  for (int i = 0; i < poses; ++i) run.recording.Add({{static_cast<float>(timeMs), static_cast<float>(i), 0.0f}, {}});
  return run;
}

// Gives each test an empty in-memory store, registered with the engine through which RaceRecords
// reaches it.
class Records : public ::testing::Test {
protected:
  Records() {
    mud::Log::SetQuiet(true);
    engine.SetService<mud::Store>(store.get());
  }
  // Declared before the engine, so it exists when the constructor registers it and is destroyed
  // after the engine that was handed its raw pointer.
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::Engine engine;
};

struct OfferCase {
  const char* what;
  int storedMs;  // 0: nothing stored
  int offeredMs;
  bool written;
};

class OfferedRun : public Records, public ::testing::WithParamInterface<OfferCase> {};

// Seeds the stored record through the same offer call, then checks the return value, the time and
// the recording. In the slower case 61000 is refused, so both the time and the first pose's x must
// still read 58340.
TEST_P(OfferedRun, IsKeptOnlyWhenFaster) {
  const OfferCase c = GetParam();
  if (c.storedMs) {
    ASSERT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 4, RunOf(c.storedMs)));
  }
  EXPECT_EQ(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 4, RunOf(c.offeredMs)), c.written) << c.what;
  const int expected = c.written ? c.offeredMs : c.storedMs;
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 4), expected) << c.what;
  const auto ghost = RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 4, 11, [](int) { return 22u; });
  ASSERT_TRUE(ghost) << c.what;
  EXPECT_EQ(ghost->recording.samples().front().positionM.x, static_cast<float>(expected)) << "the recording is the best run's";
}

INSTANTIATE_TEST_SUITE_P(Cases, OfferedRun,
                         ::testing::Values(OfferCase{"first completion", 0, 61000, true},
                                           OfferCase{"faster", 61000, 58340, true},
                                           OfferCase{"slower", 58340, 61000, false},
                                           OfferCase{"a tie keeps the first", 58340, 58340, false}),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

// Shares a level between two modes and a mode between two levels, so a key that left out either
// part would mix up the records. Multiplayer was never offered a run and must have no time.
TEST_F(Records, LevelsAndModesKeepTheirOwnBests) {
  RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 2, RunOf(70000));
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 2, RunOf(65000));
  RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 3, RunOf(90000));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 2), 70000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 2), 65000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 3), 90000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeMultiPlayer, 2), std::nullopt);
}

// The two boards: runs with a driving assist and runs without keep their own bests and ghosts, so an
// assisted run never takes an unassisted best's place however fast it is, and the reverse; the level lists
// show the best of the board the player races on now (the assisted one, marked, while an assist is on) and
// the other board's, marked as it is, where that one has none.
struct BoardCase {
  const char* what;
  std::vector<std::pair<RecordBoard, int>> offered;  // in order
  std::optional<int> unassisted, assisted;          // the bests left
  const char* listText;                              // with no assist on
  const char* listTextAssisted;                      // with an assist on
};

class Boards : public Records, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(Boards, KeepTheirOwnBestsAndGhosts) {
  const BoardCase& c = GetParam();
  const LevelRef level = LevelRef::Custom("my track");
  for (const auto& [board, ms] : c.offered)
    RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, level, RunOf(ms), kMaxRunTimeMs, board);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, level), c.unassisted);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, level, kMaxRunTimeMs, RecordBoard::Assisted), c.assisted);
  for (RecordBoard board : {RecordBoard::Unassisted, RecordBoard::Assisted}) {
    const std::optional<int> best = board == RecordBoard::Assisted ? c.assisted : c.unassisted;
    const auto ghost = RaceRecords::GhostFor(engine, keys::kModeTimeTrial, level, 11, [](int) { return 22u; }, {}, board);
    ASSERT_EQ(ghost.has_value(), best.has_value());
    if (ghost) EXPECT_EQ(ghost->recording.samples().front().positionM.x, static_cast<float>(*best)) << "each board its own ghost";
  }
  EXPECT_EQ(LevelBestTimes::BestTextFor(engine, keys::kModeTimeTrial, level), c.listText);
  EXPECT_EQ(LevelBestTimes::BestTextFor(engine, keys::kModeFree, level), "") << "and each mode its own";
  store->SetInt(keys::kBrakeAssist, 1);
  EXPECT_EQ(LevelBestTimes::BestTextFor(engine, keys::kModeTimeTrial, level), c.listTextAssisted) << "with an assist on";
  EXPECT_EQ(LevelBestTimes::ShownBoard(engine, keys::kModeTimeTrial, level) == RecordBoard::Assisted,
            std::string_view(c.listTextAssisted).starts_with("ASSISTED"))
      << "the list's replay is the one of the best it shows";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Boards,
    ::testing::Values(
        BoardCase{"an assisted run beside none", {{RecordBoard::Assisted, 50000}}, std::nullopt, 50000, "ASSISTED 0:50.00",
                  "ASSISTED 0:50.00"},
        BoardCase{"an unassisted run beside none", {{RecordBoard::Unassisted, 30000}}, 30000, std::nullopt, "BEST 0:30.00",
                  "BEST 0:30.00"},
        BoardCase{"a faster assisted run never replaces the unassisted best",
                  {{RecordBoard::Unassisted, 70000}, {RecordBoard::Assisted, 40000}}, 70000, 40000, "BEST 1:10.00",
                  "ASSISTED 0:40.00"},
        BoardCase{"a faster unassisted run leaves the assisted best",
                  {{RecordBoard::Assisted, 60000}, {RecordBoard::Unassisted, 45000}}, 45000, 60000, "BEST 0:45.00",
                  "ASSISTED 1:00.00"},
        BoardCase{"each board keeps only its faster runs",
                  {{RecordBoard::Assisted, 60000},
                   {RecordBoard::Assisted, 65000},
                   {RecordBoard::Unassisted, 80000},
                   {RecordBoard::Assisted, 55000},
                   {RecordBoard::Unassisted, 90000}},
                  80000, 55000, "BEST 1:20.00", "ASSISTED 0:55.00"}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

TEST_F(Records, TheAssistedBoardHasKeysOfItsOwn) {
  EXPECT_EQ(keys::BestRunKey(keys::kModeFree, LevelRef(3), true), "BestRunAssisted0Level3");
  EXPECT_EQ(keys::BestRunKey(keys::kModeTimeTrial, LevelRef::Custom("my track"), true), "BestRunAssisted2Custom:my track");
  EXPECT_EQ(keys::BestRunKey(keys::kModeFree, LevelRef(3), false), keys::BestRunKey(keys::kModeFree, 3)) << "the old keys stay";
}

TEST_F(Records, NothingIsKeptOutsideTheGamesLevelsAndModes) {
  // Each pair breaks one limit only, with the other value valid, so neither check can hide behind
  // the other.
  for (auto [mode, level] : {std::pair{7, 1}, std::pair{-1, 1}, std::pair{0, 0}, std::pair{0, 11}}) {
    EXPECT_FALSE(RaceRecords::OfferCompletedRun(engine, mode, level, RunOf(50000))) << mode << "/" << level;
    // Reads the raw key, because BestTimeMs could also report nothing for a value that had been
    // written.
    EXPECT_EQ(store->GetString(keys::BestRunKey(mode, level)), "");
  }
  EXPECT_FALSE(RaceRecords::OfferCompletedRun(engine, 0, 1, RunOf(0))) << "a run of no time is no run";
}

// The text begins like a real record but its time is no number. It counts as no record, so even a
// slow 99000 ms run replaces it.
TEST_F(Records, ADamagedRecordGivesWayToTheNextCompletedRun) {
  store->SetString(keys::BestRunKey(keys::kModeFree, 5), "MUDRUN 1 time=garbage");
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 5), std::nullopt);
  EXPECT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 5, RunOf(99000)));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 5), 99000);
}

// Records no run could have set: a time of 0 (which nothing beats) anywhere, a time past the level's limit
// where the race knows it. Each gives way to the next completed run instead of standing for ever.
TEST_F(Records, AnImpossibleRecordGivesWayToTheNextCompletedRun) {
  const std::string noTime = EncodeBestRun(RunOf(61000)).replace(std::string("MUDRUN 1 time=").size(), 5, "0");
  ASSERT_EQ(noTime.rfind("MUDRUN 1 time=0 car=", 0), 0u);
  store->SetString(keys::BestRunKey(keys::kModeTimeTrial, 4), noTime);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 4), std::nullopt);
  EXPECT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 4, RunOf(61000)));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 4), 61000);

  // 61 s stands as a record anywhere, but not on a level whose clock cannot run past 50 s.
  EXPECT_FALSE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 4, RunOf(62000)));
  EXPECT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 4, RunOf(49000, 60), 50'000));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 4, 50'000), 49000);
}

// A ghost needs the stored level version, 11, and the stored car version, 22, to match the current
// ones. The callback supplies the current version for a car number, and 0 is refused as well.
TEST_F(Records, AGhostFromAnotherCarOrLevelVersionIsRefused) {
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 6, RunOf(50000));
  auto sameCar = [](int) -> uint64_t { return 22; };
  EXPECT_TRUE(RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 6, 11, sameCar));
  EXPECT_FALSE(RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 6, 12, sameCar)) << "the level changed";
  EXPECT_FALSE(RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 6, 11, [](int) -> uint64_t { return 23; }))
      << "the car changed";
  EXPECT_FALSE(RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 6, 11, [](int) -> uint64_t { return 0; }))
      << "the car is gone";
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 7, RunOf(50000, 0));
  EXPECT_FALSE(RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 7, 11, sameCar)) << "a time without poses";
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 7), 50000) << "but the time stands";
}

// ---- killed while writing records

class TempDir {
public:
  TempDir() {
    // mkdtemp writes the unique name over the X characters in place, so it needs the string's own
    // buffer. The path stays empty if that fails.
    std::string pattern = (fs::temp_directory_path() / "mudlark-records-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// The writer: ever faster completed runs, each with a race's worth of poses, with a slower one offered
// between them; acknowledges each faster time once the offer returned.
[[noreturn]] void SetRecordsForever(const std::string& dir, int ackFd) {
  mud::Log::SetQuiet(true);
  auto store = mud::Store::Open(dir);
  // Each failure has its own exit code from 3 to 8, which the parent prints. Leaving by _exit
  // skips destructors, so the child never deletes the directory it shares with the parent.
  if (!store->IsPersistent()) _exit(3);
  mud::Engine engine;
  engine.SetService<mud::Store>(store.get());
  // Carries on from the best that the previous round left on disk; only the first round starts
  // from 10,000,000.
  const int start = RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 3).value_or(10'000'000);
  // Going down by exactly 1 ms leaves no gaps between records, which the parent's bound of one
  // unreported time depends on. All values stay below 2^24, so each time is also exact as a float
  // in the poses.
  for (int32_t time = start - 1; time > 0; --time) {
    if (!RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 3, RunOf(time, 2700))) _exit(4);
    if (RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 3, RunOf(time + 5000, 2700))) _exit(5);
    if (!store->IsPersistent()) _exit(6);
    // Reported only after the offer returned and the store still counted as persistent. Writes
    // this small to a pipe are never split.
    if (write(ackFd, &time, sizeof time) != sizeof time) _exit(7);
  }
  _exit(8);
}

// Each round's acknowledgements may only hold the promises the harness describes (tests/support/kill_harness.h).
TEST(RecordsKill, AWrittenBestSurvivesSigkillWhole) {
  TempDir dir;
  mud::test::KillPlan plan;
  plan.rounds = 40;
  plan.maxDelayUs = 20000;
  plan.duringOpenShare = 0.2;  // some kills land while the writer opens its store or reads the best back
  plan.seedVariable = "MUDLARK_RECORDS_KILL_SEED";
  plan.defaultSeed = 20261225u;

  int32_t fastest = 10'000'000;
  mud::test::RunKillRounds(plan, [&](int ackFd) { SetRecordsForever(dir.path(), ackFd); }, [&](const mud::test::KillRound& r) {
    const int32_t before = fastest;
    for (int32_t time : r.acks) fastest = std::min(fastest, time);
    auto store = mud::Store::Open(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    mud::Engine engine;
    engine.SetService<mud::Store>(store.get());
    const auto best = RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 3);
    if (!best) {
      // Only a writer killed before its first offer returned leaves no best at all.
      ASSERT_EQ(fastest, 10'000'000) << "an acknowledged best was lost";
      return;
    }
    // Acknowledged means the offer returned; one more may have landed that could not be reported.
    ASSERT_LE(*best, fastest);
    ASSERT_GE(*best, fastest - 1);
    if (r.waited) {
      ASSERT_LT(*best, before) << "a best acknowledged in this round survived";
    }
    const auto run = RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 3, 11, [](int) -> uint64_t { return 22; });
    ASSERT_TRUE(run) << "the best must read back whole";
    ASSERT_EQ(run->recording.SampleCount(), 2700u);
    EXPECT_EQ(run->recording.samples().back().positionM.x, static_cast<float>(*best));
    fastest = *best;
  });
}

}  // namespace
}  // namespace game
