// The replays folder: every run kept as the next run file and only the last ten left; the best of a level and
// mode replaced only by a faster completed run; a verified mark that vouches for its file's bytes only; the
// player's own files told apart from the game's; and a kill at any moment of a write leaving the old file or
// the new one whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/file_io.h"
#include "game/replay/replay_library.h"
#include "support/kill_harness.h"

namespace game::replay {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("mudlark-replays-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }

private:
  fs::path path_;
  static inline int counter_ = 0;
};

// A run of `raceSteps` steps of racing with an outcome; `mark` tells two runs apart in their bytes.
Replay MakeRun(Mode mode, const std::string& level, Outcome outcome, uint32_t raceSteps, uint64_t mark = 0) {
  Replay r;
  r.header.level = level;
  r.header.mode = mode;
  r.header.outcome = outcome;
  r.header.finalHash = mark;
  AddFrame(r, 1.0 / 60.0, 0, {});
  for (uint32_t i = 0; i < raceSteps + 480; ++i) AddControls(r, {0.0f, i % 2 ? 1.0f : 0.5f, 0.0f, 0.0f, false});
  r.header.outcomeSteps = raceSteps + 480;
  r.header.raceSteps = raceSteps;
  return r;
}

std::string Name(const std::string& path) { return fs::path(path).filename().string(); }

TEST(ReplayLibrary, KeepsTheLastTenRuns) {
  TempDir dir;
  const ReplayLibrary library(dir.path() + "/replays");  // made on the first keep
  for (int i = 1; i <= 12; ++i) {
    const ReplayLibrary::Kept kept = library.Keep(MakeRun(Mode::Free, "1", Outcome::Failed, 100 + i));
    ASSERT_TRUE(kept.error.empty()) << kept.error;
    EXPECT_EQ(Name(kept.runFile), "run-" + std::string(i < 10 ? "00000" : "0000") + std::to_string(i) + ".mudreplay");
  }
  const std::vector<std::string> runs = library.RunFiles();
  ASSERT_EQ(runs.size(), 10u);
  EXPECT_EQ(Name(runs.front()), "run-000003.mudreplay");
  EXPECT_EQ(Name(runs.back()), "run-000012.mudreplay");
  const ReadResult last = ReplayLibrary::ReadFile(runs.back());
  ASSERT_TRUE(last.replay) << last.message;
  EXPECT_EQ(last.replay->header.raceSteps, 112u);
}

TEST(ReplayLibrary, TheBestIsTheFastestCompletedRunOfItsLevelAndMode) {
  TempDir dir;
  const ReplayLibrary library(dir.path());
  struct Step {
    Mode mode;
    const char* level;
    Outcome outcome;
    uint32_t steps;
    bool becomesBest;
  };
  const Step steps[] = {
      {Mode::TimeTrial, "3", Outcome::TimedOut, 50, false},   // never a best, however short
      {Mode::TimeTrial, "3", Outcome::Completed, 900, true},  // the first completed run
      {Mode::TimeTrial, "3", Outcome::Completed, 950, false}, // slower
      {Mode::TimeTrial, "3", Outcome::Completed, 900, false}, // as fast is not faster
      {Mode::Race, "3", Outcome::Completed, 990, true},       // another mode has its own
      {Mode::TimeTrial, "4", Outcome::Completed, 990, true},  // another level too
      {Mode::TimeTrial, "3", Outcome::Completed, 899, true},
      {Mode::Race, "3", Outcome::Failed, 10, false},
  };
  for (const Step& s : steps) {
    const ReplayLibrary::Kept kept = library.Keep(MakeRun(s.mode, s.level, s.outcome, s.steps));
    EXPECT_EQ(!kept.bestFile.empty(), s.becomesBest) << ModeWord(s.mode) << " " << s.level << " " << s.steps;
  }
  const ReadResult best = ReplayLibrary::ReadFile(library.BestFile(Mode::TimeTrial, "3"));
  ASSERT_TRUE(best.replay) << best.message;
  EXPECT_EQ(best.replay->header.raceSteps, 899u);
  EXPECT_EQ(Name(library.BestFile(Mode::Race, "3")), "best-race-3.mudreplay");
  EXPECT_EQ(Name(library.BestFile(Mode::Free, "../../etc/x y")), "best-free-ride-______etc_x_y.mudreplay");
}

// A run with a driving assist on is the best of the assisted board's file, never of the other: a faster
// assisted run leaves the unassisted best alone, and the unassisted best never shuts an assisted run out.
// The rivals' difficulty is no driving assist.
TEST(ReplayLibrary, AssistedRunsKeepABestOfTheirOwn) {
  TempDir dir;
  const ReplayLibrary library(dir.path());
  struct Step {
    Assists assists;
    uint32_t steps;
    const char* best;  // the file it became, "" for none
  };
  Assists steering, recover, easy;
  steering.steering = 2;
  recover.autoRecover = 1;
  easy.difficulty = 0;
  const Step steps[] = {
      {{}, 900, "best-time-trial-3.mudreplay"},
      {steering, 700, "best-assisted-time-trial-3.mudreplay"},  // faster, but on its own board
      {{}, 800, "best-time-trial-3.mudreplay"},
      {recover, 750, ""},  // slower than the assisted best
      {recover, 650, "best-assisted-time-trial-3.mudreplay"},
      {easy, 780, "best-time-trial-3.mudreplay"},  // easier rivals, the player's own driving
  };
  for (const Step& s : steps) {
    Replay run = MakeRun(Mode::TimeTrial, "3", Outcome::Completed, s.steps);
    run.header.assists = s.assists;
    const ReplayLibrary::Kept kept = library.Keep(run);
    EXPECT_EQ(kept.bestFile.empty() ? std::string() : Name(kept.bestFile), s.best) << s.steps;
  }
  const ReadResult plain = ReplayLibrary::ReadFile(library.BestFile(Mode::TimeTrial, "3"));
  const ReadResult assisted = ReplayLibrary::ReadFile(library.BestFile(Mode::TimeTrial, "3", true));
  ASSERT_TRUE(plain.replay && assisted.replay);
  EXPECT_EQ(plain.replay->header.raceSteps, 780u);
  EXPECT_EQ(assisted.replay->header.raceSteps, 650u);
  EXPECT_TRUE(library.DroppedFiles().empty()) << "the assisted best is the game's own file";
}

TEST(ReplayLibrary, AnUnreadableBestIsReplaced) {
  TempDir dir;
  const ReplayLibrary library(dir.path());
  std::ofstream(library.BestFile(Mode::Race, "2")) << "not a replay";
  EXPECT_FALSE(library.Keep(MakeRun(Mode::Race, "2", Outcome::Completed, 2000)).bestFile.empty());
  EXPECT_TRUE(ReplayLibrary::ReadFile(library.BestFile(Mode::Race, "2")).replay);
}

TEST(ReplayLibrary, AVerifiedMarkVouchesForItsBytesOnly) {
  TempDir dir;
  const ReplayLibrary library(dir.path());
  const std::string best = library.Keep(MakeRun(Mode::Race, "5", Outcome::Completed, 3000)).bestFile;
  ASSERT_FALSE(best.empty());
  EXPECT_FALSE(library.IsVerified(best));
  std::string error;
  const std::string bytes = *ReplayLibrary::ReadBytes(best, error);
  ASSERT_TRUE(library.MarkVerified(best, bytes));
  EXPECT_TRUE(library.IsVerified(best));
  // A faster run replaces the file; the mark was for the old bytes.
  ASSERT_FALSE(library.Keep(MakeRun(Mode::Race, "5", Outcome::Completed, 2999)).bestFile.empty());
  EXPECT_FALSE(library.IsVerified(best));
}

TEST(ReplayLibrary, DroppedFilesAreThePlayersOwn) {
  TempDir dir;
  const ReplayLibrary library(dir.path());
  library.Keep(MakeRun(Mode::TimeTrial, "1", Outcome::Completed, 4000));
  const std::string bytes = Encode(MakeRun(Mode::TimeTrial, "1", Outcome::Completed, 3500));
  std::string error;
  ASSERT_TRUE(mud::WriteFileAtomically(dir.path() + "/from-alex.mudreplay", bytes, error)) << error;
  std::ofstream(dir.path() + "/notes.txt") << "not one";
  fs::create_directory(dir.path() + "/folder.mudreplay");
  const std::vector<std::string> dropped = library.DroppedFiles();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(Name(dropped[0]), "from-alex.mudreplay");
}

// The writer replaces one file again and again with two large runs in turn (a few MiB each, so a write
// takes long enough to be caught in) and acknowledges each write that returned. Killed at any moment, the
// file must read whole, as the run last acknowledged or the one after it, never as a part of either.
constexpr uint32_t kBigRun = 300000;

[[noreturn]] void ReplaceForever(const std::string& path, int ackFd) {
  const std::string runs[2] = {Encode(MakeRun(Mode::TimeTrial, "7", Outcome::Completed, kBigRun, kBigRun)),
                               Encode(MakeRun(Mode::TimeTrial, "7", Outcome::Completed, kBigRun + 1, kBigRun + 1))};
  for (int32_t i = 0;; ++i) {
    std::string error;
    if (!mud::WriteFileAtomically(path, runs[i % 2], error)) _exit(3);
    if (write(ackFd, &i, sizeof i) != sizeof i) _exit(4);
  }
}

TEST(ReplayLibraryKill, AKillMidWriteLeavesTheOldFileOrTheNewOneWhole) {
  TempDir dir;
  mud::test::KillPlan plan;
  plan.rounds = 30;
  plan.maxDelayUs = 30000;
  plan.seedVariable = "MUDLARK_REPLAY_KILL_SEED";
  plan.defaultSeed = 20261226u;
  const std::string file = ReplayLibrary(dir.path()).BestFile(Mode::TimeTrial, "7");
  bool written = false;  // acknowledged in some round
  mud::test::RunKillRounds(plan, [&](int ackFd) { ReplaceForever(file, ackFd); }, [&](const mud::test::KillRound& r) {
    written = written || !r.acks.empty();
    const ReadResult read = ReplayLibrary::ReadFile(file);
    if (!read.replay) {
      ASSERT_FALSE(written) << "an acknowledged file is gone or cut: " << read.message;
      return;
    }
    const uint32_t steps = read.replay->header.raceSteps;
    ASSERT_TRUE(steps == kBigRun || steps == kBigRun + 1) << steps;
    ASSERT_EQ(read.replay->header.finalHash, steps) << "the file holds a mix of two runs";
    if (!r.acks.empty()) {
      const uint32_t last = kBigRun + static_cast<uint32_t>(r.acks.back() % 2);
      const uint32_t next = kBigRun + static_cast<uint32_t>((r.acks.back() + 1) % 2);
      ASSERT_TRUE(steps == last || steps == next);
    }
  });
}

}  // namespace
}  // namespace game::replay
