// The garage's writes as a crash would leave them: a purchase (coins down, car owned) and the third video
// (count 3, car owned) each reach the file as one transaction. Two ways in: every commit the garage makes is
// read back from the file the moment it lands, and writers in child processes are killed at moments drawn
// from a fixed seed, after which the file must hold a whole state.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "menu_fixture.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCar = 1;           // the second car: 3000 coins, and the one the videos unlock
constexpr int kPrice = 3000;
constexpr int kWealth = 5000;     // coins plus the price of the car when it is owned

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mudlark-garage-XXXXXX").string();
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

// The integers the file holds under the keys, as another reader of the file sees them (0 when absent).
std::vector<int32_t> ReadFile(const std::string& dir, const std::vector<std::string>& keys) {
  std::vector<int32_t> values(keys.size(), 0);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir + "/store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    for (size_t i = 0; i < keys.size(); ++i) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM ints WHERE key = ?1", -1, &stmt, nullptr);
      sqlite3_bind_text(stmt, 1, keys[i].c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) values[i] = sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  return values;
}

// The menu fixture over a store kept in a directory, with the garage shown on the second car.
class GarageOnFile : public MenuFixture {
protected:
  explicit GarageOnFile(const std::string& dir) : dir_(dir) {
    store = mud::Store::Open(dir);
    engine.SetService<mud::Store>(store.get());
  }
  void SetUp() override { ASSERT_TRUE(store->IsPersistent()) << dir_; }
  void EnterGarageOnTheSecondCar() {
    SetPref(keys::kNameSet, 1);
    SetPref(keys::kSelectedVehicle, 1);
    EnterHome();
    ShowPanel("CarSelectionPanel");
    Garage()->RightButtonFun();
    ASSERT_EQ(CarSelectionScript::vehicleIndex, kCar);
  }
  const std::string dir_;
};

// The directory comes first, so it exists before the fixture opens its store in it.
struct OwnDir {
  TempDir dir;
};

class GarageCommits : private OwnDir, public GarageOnFile {
protected:
  GarageCommits() : GarageOnFile(OwnDir::dir.path()) {}
  const std::string& path() const { return OwnDir::dir.path(); }
};

TEST_F(GarageCommits, APurchaseReachesTheFileAsOneTransaction) {
  SetPref(keys::kTotalEarning, kWealth);
  EnterGarageOnTheSecondCar();
  const std::vector<std::string> watched{std::string(keys::kTotalEarning), keys::CarOwnedKey(kCar)};
  std::vector<std::vector<int32_t>> commits;
  store->SetCommitObserver([&] { commits.push_back(ReadFile(path(), watched)); });
  Garage()->BuyButton();
  store->SetCommitObserver(nullptr);
  ASSERT_FALSE(commits.empty());
  for (const auto& c : commits)
    EXPECT_EQ(c[0] + kPrice * c[1], kWealth) << "a crash here leaves " << c[0] << " coins and the car "
                                               << (c[1] ? "owned" : "locked");
  EXPECT_EQ(commits.back(), (std::vector<int32_t>{kWealth - kPrice, 1}));
}

TEST_F(GarageCommits, TheThirdVideosUnlockReachesTheFileAsOneTransaction) {
  SetPref(keys::CarAdsShownKey(kCar), 2);
  EnterGarageOnTheSecondCar();
  const std::vector<std::string> watched{keys::CarAdsShownKey(kCar), keys::CarOwnedKey(kCar)};
  std::vector<std::vector<int32_t>> commits;
  store->SetCommitObserver([&] { commits.push_back(ReadFile(path(), watched)); });
  Garage()->UnlockCaronRewardedAdComplete();
  store->SetCommitObserver(nullptr);
  ASSERT_FALSE(commits.empty());
  for (const auto& c : commits)
    EXPECT_EQ(c[0] >= CarSelectionScript::kVideosToUnlock, c[1] == 1)
        << "a crash here leaves " << c[0] << " / 3 videos and the car " << (c[1] ? "owned" : "locked");
  EXPECT_EQ(commits.back(), (std::vector<int32_t>{3, 1}));
}

// ---------------------------------------------------------------------------------------------------------
// Killed while buying or watching

enum class Deed { Buy, ThirdVideo };

// The writer, in a child process: its own store on the directory, the garage on the second car, and then,
// for ever, a reset of the car (one transaction that keeps the state whole) followed by the deed, with an
// acknowledgement after each deed.
class Writer : public GarageOnFile {
public:
  Writer(const std::string& dir, Deed deed) : GarageOnFile(dir), deed_(deed) {}
  void TestBody() override {}
  [[noreturn]] void Run(int ackFd) {
    EnterGarageOnTheSecondCar();
    for (int32_t round = 1;; ++round) {
      {
        mud::Store::Batch reset(*store);
        if (deed_ == Deed::Buy) {
          SetPref(keys::kTotalEarning, kWealth);
        } else {
          SetPref(keys::CarAdsShownKey(kCar), 2);
        }
        SetPref(keys::CarOwnedKey(kCar), 0);
      }
      if (deed_ == Deed::Buy) {
        Garage()->BuyButton();
      } else {
        Garage()->UnlockCaronRewardedAdComplete();
      }
      if (!store->IsPersistent()) _exit(4);
      if (write(ackFd, &round, sizeof round) != sizeof round) _exit(5);
    }
  }

private:
  Deed deed_;
};

// Waits for the writer's first acknowledgement, a minute at most (only a hung writer misses it).
bool FirstAck(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 60000) <= 0) return false;
  int32_t round = 0;
  return read(fd, &round, sizeof round) == sizeof round;
}

// The kill times come from a fixed seed, so a failure repeats; MUDLARK_GARAGE_KILL_SEED=N tries another.
unsigned KillSeed() {
  const char* given = std::getenv("MUDLARK_GARAGE_KILL_SEED");
  return given && *given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20250125u;
}

struct KillCase {
  const char* name;
  Deed deed;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class GarageKill : public ::testing::TestWithParam<KillCase> {};

// What is checked is only what a whole state means, never how far the writer got, so the machine's speed
// changes nothing but where in the loop the kills land.
TEST_P(GarageKill, FortyFiveKillsLeaveNoTornState) {
  const Deed deed = GetParam().deed;
  TempDir dir;
  const unsigned seed = KillSeed();
  SCOPED_TRACE("MUDLARK_GARAGE_KILL_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  constexpr int kKills = 45;
  int deedsSeen = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Writer(dir.path(), deed).Run(fds[1]);
    }
    close(fds[1]);
    const bool started = FirstAck(fds[0]);
    if (started) usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(started) << "the writer acknowledged nothing in a minute";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself with exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    auto after = mud::Store::Open(dir.path());
    ASSERT_TRUE(after->IsPersistent());
    const int32_t owned = after->GetInt(keys::CarOwnedKey(kCar));
    if (deed == Deed::Buy) {
      const int32_t coins = after->GetInt(keys::kTotalEarning);
      ASSERT_EQ(coins + kPrice * owned, kWealth) << coins << " coins with the car " << (owned ? "owned" : "locked");
    } else {
      const int32_t videos = after->GetInt(keys::CarAdsShownKey(kCar));
      ASSERT_EQ(videos >= CarSelectionScript::kVideosToUnlock, owned == 1)
          << videos << " / 3 videos with the car " << (owned ? "owned" : "locked");
    }
    deedsSeen += owned == 1 ? 1 : 0;
  }
  // Kills that all land on a reset would check nothing about the deed itself.
  EXPECT_GT(deedsSeen, 0) << "no kill landed after a deed";
}

INSTANTIATE_TEST_SUITE_P(Deeds, GarageKill,
                         ::testing::Values(KillCase{"Purchase", Deed::Buy}, KillCase{"ThirdVideo", Deed::ThirdVideo}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test
