// Best times per level and mode: a completed run is kept only when it beats the stored one, a damaged value
// gives way to the next completed run, levels and modes keep their own records, and a process killed while
// writing records never loses an acknowledged best nor leaves one that does not read back whole.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/race/race_records.h"
#include "game/keys/store_keys.h"

namespace game {
namespace {

namespace fs = std::filesystem;

BestRun RunOf(int timeMs, int poses = 60) {
  BestRun run;
  run.timeMs = timeMs;
  run.carNumber = 1;
  run.versions = {11, 22};
  // The poses carry the time, so a reader can tell a record's recording belongs to its own time.
  for (int i = 0; i < poses; ++i) run.recording.Add({{static_cast<float>(timeMs), static_cast<float>(i), 0.0f}, {}});
  return run;
}

class Records : public ::testing::Test {
protected:
  Records() {
    mud::Log::SetQuiet(true);
    engine.SetService<mud::Store>(store.get());
  }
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
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Records, LevelsAndModesKeepTheirOwnBests) {
  RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 2, RunOf(70000));
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 2, RunOf(65000));
  RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 3, RunOf(90000));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 2), 70000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 2), 65000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 3), 90000);
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeMultiPlayer, 2), std::nullopt);
}

TEST_F(Records, NothingIsKeptOutsideTheGamesLevelsAndModes) {
  for (auto [mode, level] : {std::pair{7, 1}, std::pair{-1, 1}, std::pair{0, 0}, std::pair{0, 11}}) {
    EXPECT_FALSE(RaceRecords::OfferCompletedRun(engine, mode, level, RunOf(50000))) << mode << "/" << level;
    EXPECT_EQ(store->GetString(keys::BestRunKey(mode, level)), "");
  }
  EXPECT_FALSE(RaceRecords::OfferCompletedRun(engine, 0, 1, RunOf(0))) << "a run of no time is no run";
}

TEST_F(Records, ADamagedRecordGivesWayToTheNextCompletedRun) {
  store->SetString(keys::BestRunKey(keys::kModeFree, 5), "MUDRUN 1 time=garbage");
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 5), std::nullopt);
  EXPECT_TRUE(RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 5, RunOf(99000)));
  EXPECT_EQ(RaceRecords::BestTimeMs(engine, keys::kModeFree, 5), 99000);
}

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
    std::string pattern = (fs::temp_directory_path() / "mudlark-records-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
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
  if (!store->IsPersistent()) _exit(3);
  mud::Engine engine;
  engine.SetService<mud::Store>(store.get());
  const int start = RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 3).value_or(10'000'000);
  for (int32_t time = start - 1; time > 0; --time) {
    if (!RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 3, RunOf(time, 2700))) _exit(4);
    if (RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 3, RunOf(time + 5000, 2700))) _exit(5);
    if (!store->IsPersistent()) _exit(6);
    if (write(ackFd, &time, sizeof time) != sizeof time) _exit(7);
  }
  _exit(8);
}

// The fastest acknowledged time so far (lowest), reading until the pipe closes or a pause.
void ReadAcks(int fd, int32_t& fastest, bool untilFirst) {
  char buffer[4096];
  size_t held = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
    if (n <= 0) return;
    held += static_cast<size_t>(n);
    const size_t whole = held / sizeof(int32_t) * sizeof(int32_t);
    bool any = false;
    for (size_t at = 0; at < whole; at += sizeof(int32_t)) {
      int32_t value;
      std::memcpy(&value, buffer + at, sizeof value);
      fastest = std::min(fastest, value);
      any = true;
    }
    std::memmove(buffer, buffer + whole, held - whole);
    held -= whole;
    if (untilFirst && any) return;
  }
}

TEST(RecordsKill, AWrittenBestSurvivesSigkillWhole) {
  TempDir dir;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int32_t fastest = 10'000'000;
  constexpr int kKills = 40;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SetRecordsForever(dir.path(), fds[1]);
    }
    close(fds[1]);
    ReadAcks(fds[0], fastest, true);
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ReadAcks(fds[0], fastest, false);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself with exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    auto store = mud::Store::Open(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    mud::Engine engine;
    engine.SetService<mud::Store>(store.get());
    const auto best = RaceRecords::BestTimeMs(engine, keys::kModeTimeTrial, 3);
    ASSERT_TRUE(best);
    // Acknowledged means the offer returned; one more may have landed that could not be reported.
    ASSERT_LE(*best, fastest);
    ASSERT_GE(*best, fastest - 1);
    const auto run = RaceRecords::GhostFor(engine, keys::kModeTimeTrial, 3, 11, [](int) -> uint64_t { return 22; });
    ASSERT_TRUE(run) << "the best must read back whole";
    ASSERT_EQ(run->recording.SampleCount(), 2700u);
    EXPECT_EQ(run->recording.samples().back().positionM.x, static_cast<float>(*best));
    fastest = *best;
  }
  EXPECT_LT(fastest, 10'000'000 - kKills) << "the writers hardly wrote anything before being killed";
}

}  // namespace
}  // namespace game
