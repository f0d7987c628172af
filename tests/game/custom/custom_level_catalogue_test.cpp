// The custom levels as the menus see them, with tools that answer at once and count what they are asked:
// a file is offered only once it is proved, a file the strict reader refuses never reaches the validator
// and shows the field at fault, a failed race shows the mode, verdicts are kept by fingerprint and version
// (an unchanged file is never proved twice, an edited one or another version is), NEW TRACK adds a proved
// level, and the day's track is made once a day while yesterday's stays as a custom level.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/store/store.h"
#include "game/levels/level_loader.h"
#include "game/menus/custom_level_catalogue.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using levels::LocalDate;

// Waiting, or already being checked by the worker: not yet offered, not yet refused.
bool Pending(CustomLevelState state) { return state == CustomLevelState::Waiting || state == CustomLevelState::Checking; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& GoodLevel() {
  static const std::string text = ReadText(levels::LevelFilePath(MUDLARK_ASSETS_DIR, 1));
  return text;
}

// Proves every file but those whose name starts with "lose"; makes a copy of level 1 for a seed.
struct FakeTools : LevelTools {
  std::map<std::string, int>* proved;
  std::atomic<int>* made;
  std::atomic<bool>* hold;  // while true, a track being made waits (a slow helper)
  FakeTools(std::map<std::string, int>* p, std::atomic<int>* m, std::atomic<bool>* h) : proved(p), made(m), hold(h) {}
  Outcome Prove(const std::string& path, const Progress& progress, const std::atomic<bool>&) override {
    const std::string name = fs::path(path).filename().string();
    ++(*proved)[name];
    if (progress) progress(0.5f, "");
    if (name.starts_with("lose")) return {false, "race could not be finished: failed (Rival 2 won)", "", true};
    return {true, "", "", true};
  }
  Outcome Make(uint64_t seed, const std::string& out, const Progress&, const std::atomic<bool>& cancel) override {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hold->load() && !cancel.load() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++*made;
    const std::string path = fs::is_directory(out) ? (fs::path(out) / ("made-" + std::to_string(seed) + ".json")).string() : out;
    std::ofstream(path, std::ios::binary) << GoodLevel();
    return {true, "", path, true};
  }
};

class Catalogue : public testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("mudlark_catalogue_" + std::to_string(::getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "levels");
  }
  void TearDown() override {
    catalogue.reset();
    fs::remove_all(root);
  }
  void Open(const std::string& version = "v1") {
    catalogue.reset();
    catalogue = std::make_unique<CustomLevelCatalogue>((root / "levels").string(), (root / "daily").string(),
                                                       (root / "scratch").string(), version,
                                                       std::make_unique<FakeTools>(&proved, &made, &hold));
    catalogue->SetStore(store.get());
  }
  void Put(const std::string& name, const std::string& text) { std::ofstream(root / "levels" / name, std::ios::binary) << text; }
  // Pumps until `done` holds, for at most ten seconds of the worker's time.
  template <class Done>
  bool Until(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      catalogue->Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool Settled() {
    for (const CustomLevelInfo& l : catalogue->Levels())
      if (l.state == CustomLevelState::Waiting || l.state == CustomLevelState::Checking) return false;
    return true;
  }
  CustomLevelInfo Level(const std::string& id) { return catalogue->Find(id).value_or(CustomLevelInfo{}); }

  fs::path root;
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  std::map<std::string, int> proved;
  std::atomic<int> made{0};
  std::atomic<bool> hold{false};
  std::unique_ptr<CustomLevelCatalogue> catalogue;
};

TEST_F(Catalogue, ListsRefusesAndOffersOnlyProvedLevels) {
  Put("good.json", GoodLevel());
  // Other bytes: a verdict goes with the bytes, so a copy under another name would share good.json's.
  std::string other = GoodLevel();
  other.replace(other.find("Clover Meadows"), 14, "Clover Lost");
  Put("lose-race.json", other);
  std::string broken = GoodLevel();
  broken.replace(broken.find("\"levelTime\""), 11, "\"levelTyme\"");
  Put("broken.json", broken);
  Put("bad;name.json", GoodLevel());
  Open();
  catalogue->Refresh();
  EXPECT_TRUE(Pending(Level("good").state)) << "nothing is offered before it is proved";
  ASSERT_TRUE(Until([&] { return Settled(); }));

  const CustomLevelInfo good = Level("good");
  EXPECT_EQ(good.state, CustomLevelState::Ready);
  EXPECT_EQ(good.name, "Clover Meadows");
  EXPECT_EQ(good.theme, "meadow");
  EXPECT_GT(good.raceLengthM, 900);
  EXPECT_EQ(Level("lose-race").state, CustomLevelState::Refused);
  EXPECT_EQ(Level("lose-race").reason, "race could not be finished: failed (Rival 2 won)");
  const CustomLevelInfo refused = Level("broken");
  EXPECT_EQ(refused.state, CustomLevelState::Refused);
  EXPECT_EQ(refused.reason, "broken.json: timing.levelTime: missing") << "the file and the field";
  EXPECT_EQ(proved.count("broken.json"), 0u) << "a file the reader refuses is never raced";
  bool badName = false;
  for (const CustomLevelInfo& l : catalogue->Levels())
    if (l.fileName == "bad;name.json") badName = l.state == CustomLevelState::Refused && l.reason.find("name it with") != std::string::npos;
  EXPECT_TRUE(badName);
  EXPECT_EQ(proved["good.json"], 1);
}

TEST_F(Catalogue, KeepsVerdictsByFingerprintAndVersion) {
  Put("good.json", GoodLevel());
  Open();
  catalogue->Refresh();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(proved["good.json"], 1);

  // The next start: the kept verdict stands, nothing is raced again.
  Open();
  catalogue->Refresh();
  EXPECT_EQ(Level("good").state, CustomLevelState::Ready);
  EXPECT_EQ(Level("good").name, "Clover Meadows");
  EXPECT_EQ(proved["good.json"], 1);

  // An edited file is a new level.
  std::string edited = GoodLevel();
  edited.replace(edited.find("Clover Meadows"), 14, "Clover Edited");
  Put("good.json", edited);
  catalogue->Refresh();
  EXPECT_TRUE(Pending(Level("good").state));
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(proved["good.json"], 2);
  EXPECT_EQ(Level("good").name, "Clover Edited");

  // Another version of the game proves it again; the same bytes under another name need no new proof.
  Open("v2");
  catalogue->Refresh();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(proved["good.json"], 3);
  Put("copy.json", edited);
  catalogue->Refresh();
  EXPECT_EQ(Level("copy").state, CustomLevelState::Ready);
  EXPECT_EQ(proved.count("copy.json"), 0u);
}

TEST_F(Catalogue, ANewTrackJoinsTheListProved) {
  Open();
  catalogue->Refresh();
  EXPECT_TRUE(catalogue->Levels().empty());
  catalogue->MakeNewTrack(42);
  EXPECT_TRUE(catalogue->Making().busy);
  catalogue->MakeNewTrack(43);  // one at a time: the second press while busy does nothing
  ASSERT_TRUE(Until([&] { return !catalogue->Making().busy; }));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(catalogue->Making().lastMadeId, "made-42");
  EXPECT_EQ(Level("made-42").state, CustomLevelState::Ready);
  EXPECT_EQ(proved.count("made-42.json"), 0u) << "the generator has driven what it wrote";
}

TEST_F(Catalogue, TheDailyTrackIsMadeOnceADayAndYesterdaysIsKept) {
  Open();
  const LocalDate today{2025, 3, 8}, yesterday{2025, 3, 7};
  catalogue->PrepareDaily(yesterday);
  ASSERT_TRUE(Until([&] { return catalogue->Daily().state == DailyTrack::State::Ready; }));
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(fs::exists(root / "daily" / "2025-03-07.json"));
  catalogue->PrepareDaily(yesterday);
  EXPECT_EQ(made, 1) << "the same day asks for nothing new";

  catalogue->PrepareDaily(today);
  EXPECT_EQ(catalogue->Daily().id, "daily-2025-03-08");
  ASSERT_TRUE(Until([&] { return catalogue->Daily().state == DailyTrack::State::Ready; }));
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(fs::exists(root / "daily" / "2025-03-07.json"));
  EXPECT_EQ(ReadText(root / "levels" / "daily-2025-03-07.json"), GoodLevel()) << "yesterday's, kept as a custom level";
  catalogue->Refresh();
  EXPECT_EQ(Level("daily-2025-03-07").state, CustomLevelState::Ready) << "proved when it was made";

  // A later start on the same day finds today's track ready.
  Open();
  catalogue->PrepareDaily(today);
  EXPECT_EQ(catalogue->Daily().state, DailyTrack::State::Ready);
  EXPECT_EQ(catalogue->Daily().name, "Clover Meadows");
  EXPECT_EQ(made, 2);
}

// A day's track still being made when the day turns over is not taken for the new day's: the new day makes
// its own, and the late one joins the custom levels the next time the folder is tidied.
TEST_F(Catalogue, ATrackMadeForADayThatHasPassedIsNotTodays) {
  Open();
  hold = true;
  catalogue->PrepareDaily({2025, 3, 7});
  catalogue->PrepareDaily({2025, 3, 8});
  EXPECT_EQ(catalogue->Daily().id, "daily-2025-03-08");
  hold = false;
  ASSERT_TRUE(Until([&] { return catalogue->Daily().state == DailyTrack::State::Ready; }));
  EXPECT_EQ(made, 2) << "the 8th made its own";
  EXPECT_EQ(catalogue->Daily().date, (LocalDate{2025, 3, 8}));
  EXPECT_TRUE(fs::exists(root / "daily" / "2025-03-08.json"));
  catalogue->KeepEarlierDailies({2025, 3, 8});
  EXPECT_TRUE(fs::exists(root / "levels" / "daily-2025-03-07.json"));
  EXPECT_FALSE(fs::exists(root / "daily" / "2025-03-07.json"));
}

}  // namespace
}  // namespace game
