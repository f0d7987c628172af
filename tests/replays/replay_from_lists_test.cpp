// A best replay watched from where a player finds it, for each place that offers one (a level tile of a mode's
// list, a row of the CUSTOM page, the DAILY entry), in one game as the player plays it: the level raced from
// its own button, then back on the mode screen its replay button and verified badge, reached from the entry by
// a key and pressed with the pad. The scene that shows the replay runs no race: no start signal, no design
// event from the race or the list, no outcome (so no payout, unlock or record), no ghost, no recording and no
// replay file of its own. The back key closes it and Home comes back to the page it was opened from, with the
// focus on its entry.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/levels/level_loader.h"
#include "game/menus/custom_level_catalogue.h"
#include "game/menus/house_ad_landing.h"
#include "game/race/ghost_car.h"
#include "game/race/race_context.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/run_recorder.h"
#include "support/replay_rig.h"
#include "support/store_rows.h"

namespace scenes {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using game::LevelPages;
using mud::test::ReplayRig;

constexpr double kFrame = 1.0 / 60.0;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's level tools as a test brings them: every level passes at once; a new track is a copy of level 1.
struct PassingTools : game::LevelTools {
  Outcome Prove(const std::string&, const Progress&, const std::atomic<bool>&) override { return {true, "", "", true}; }
  Outcome Make(uint64_t, const std::string& out, const Progress&, const std::atomic<bool>&) override {
    std::ofstream(out, std::ios::binary) << ReadText(game::levels::LevelFilePath(MUDLARK_ASSETS_DIR, 1));
    return {true, "", out, true};
  }
};


std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Place {
  const char* name;
  LevelPages::Page page;
  const char* pageObject;    // shown while the place is on screen
  const char* entry;         // the entry's own button: it races the level
  const char* replayButton;  // its replay entry
  const char* badge;
  const char* scene;         // the race scene its level is
  const char* keyToReplay;   // the arrow that takes the focus from the entry to its replay button
  const char* heading;       // the viewer's
};

const Place kPlaces[] = {
    {"LevelTile", LevelPages::Page::Levels, "TimeTrialLevelSelectionScript", "TimeTrialLevelSelectionScript/LevelButton1",
     "TimeTrialLevelSelectionScript/LevelButton1/replayButton", "TimeTrialLevelSelectionScript/LevelButton1/verifiedBadge",
     "Level 1", "Up", "REPLAY  -  LEVEL 1  -  TIME TRIAL"},
    {"CustomRow", LevelPages::Page::Custom, "CustomLevels", "CustomLevels/Row1", "CustomLevels/Row1/replayButton",
     "CustomLevels/Row1/verifiedBadge", "Custom my track", "Right", "REPLAY  -  Clover Meadows  -  TIME TRIAL"},
    {"DailyEntry", LevelPages::Page::Daily, "DailyLevel", "DailyLevel/StartButton", "DailyLevel/replayButton",
     "DailyLevel/verifiedBadge", "Daily", "Right", "REPLAY  -  Clover Meadows  -  TIME TRIAL"},
};

class ReplayFromAList : public testing::TestWithParam<Place> {
protected:
  void SetUp() override {
    setenv("MUDLARK_TODAY", "2025-03-08", 1);  // the day's track is the same whenever the test runs
    root = fs::temp_directory_path() / ("mudlark-from-lists-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    fs::copy_file(game::levels::LevelFilePath(MUDLARK_ASSETS_DIR, 1), root / "levels" / "my track.json");
    SceneContext places;
    places.replaysDir = (root / "replays").string();
    places.customLevelsDir = (root / "levels").string();
    places.dailyDir = (root / "daily").string();
    rig = std::make_unique<ReplayRig>(places);
    // A store with a file, so what the game wrote can be read back row by row.
    rig->services.store = mud::Store::Open((root / "data").string());
    rig->engine->SetService<mud::Store>(rig->services.store.get());
    catalogue = std::make_unique<game::CustomLevelCatalogue>(places.customLevelsDir, places.dailyDir, (root / "scratch").string(),
                                                             "test", std::make_unique<PassingTools>());
    catalogue->SetStore(rig->services.store.get());
    rig->engine->SetService<game::CustomLevelCatalogue>(catalogue.get());
    mud::Store& store = *rig->services.store;
    store.SetInt(keys::kNameSet, 1);
    store.SetInt(keys::kUnlockedTimeTrialMode, 1);
    store.SetInt(keys::kUnlockedTimeLevel, 1);
    store.SetInt(keys::kSelectedVehicle, 1);
  }
  void TearDown() override {
    rig.reset();
    catalogue.reset();
    fs::remove_all(root);
    unsetenv("MUDLARK_TODAY");
  }

  mud::Object* Find(const std::string& path) const { return rig->engine->Find(path); }
  bool Shown(const std::string& path) const {
    const mud::Object* o = Find(path);
    return o && o->activeInHierarchy();
  }
  bool InScene(const std::string& name) const {
    return !rig->engine->IsLoading() && rig->engine->activeScene() && rig->engine->activeScene()->name() == name;
  }
  // Frames until `done` holds, at most `frames` of them; a worker's answer gets a little real time each frame.
  template <class Done>
  bool Until(Done done, int frames = 3000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      rig->Frame(kFrame);
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // The mode screen on the place, time trial chosen, as a player finds it from Home.
  bool OnThePlace() {
    if (!Until([&] { return InScene("Home") && game::HouseAdLanding::In(*rig->engine->activeScene()); })) return false;
    game::HouseAdLanding::ListPlace where;
    where.mode = keys::kModeTimeTrial;
    where.page = GetParam().page;
    where.level = 1;
    where.customId = "my track";
    game::HouseAdLanding::In(*rig->engine->activeScene())->OpenList(where);
    return Until([&] { return Shown(GetParam().pageObject); });
  }
  void Press(const char* key) {
    rig->input.InjectKey(key, true);
    rig->Frame(kFrame);
    rig->input.InjectKey(key, false);
    rig->Frame(kFrame);
  }
  mud::Object* Focused() const { return rig->ui.FocusedObject(); }

  fs::path root;
  std::unique_ptr<ReplayRig> rig;
  std::unique_ptr<game::CustomLevelCatalogue> catalogue;
};

TEST_P(ReplayFromAList, IsWatchedWithNoRaceUnderItAndClosesBackToItsEntry) {
  const Place& p = GetParam();
  rig->engine->LoadScene("Home");
  ASSERT_TRUE(OnThePlace());
  // The player's own levels are offered once proved; the day's track once made.
  ASSERT_TRUE(Until([&] {
    const mud::Object* entry = Find(p.entry);
    const auto* button = entry ? entry->GetComponent<mud::ui::Button>() : nullptr;
    return button && entry->activeInHierarchy() && button->interactable;
  }));
  EXPECT_FALSE(Shown(p.replayButton)) << "no replay before a first run";

  // Raced from its own button; the automation finishes it a second after the start, as a script's click would.
  ASSERT_TRUE(rig->Click(p.entry));
  ASSERT_TRUE(Until([&] { return InScene(p.scene) && game::GameManager::instance && game::GameManager::instance->isGameStarted; }));
  for (int i = 0; i < 60; ++i) rig->Frame(kFrame);
  rig->engine->operationCalled.Invoke("GameManager.LevelCompleted", std::nullopt);
  game::GameManager::instance->LevelCompleted();
  ASSERT_TRUE(Until([&] { return Shown("levelCompletePanel/Panel/HomeButton"); }));
  ASSERT_TRUE(rig->Click("levelCompletePanel/Panel/HomeButton"));
  ASSERT_TRUE(OnThePlace());
  ASSERT_TRUE(Until([&] { return Shown(p.replayButton) && Shown(p.badge); })) << "the run is the best, re-run and vouched for";

  const std::vector<std::string> filesBefore = FilesIn(root / "replays");
  const size_t eventsBefore = rig->services.analytics.Events().size();
  const std::map<std::string, std::string> rowsBefore = mud::test::StoreRows(root / "data" / "store.db");

  // Keys reach the replay button from the entry, and the pad presses it. The screen is given a frame to lay
  // out the entry it has just shown, as any player's first key press comes frames later.
  rig->ui.SetFocus(Find(p.entry), true);
  rig->Frame(kFrame);
  ASSERT_EQ(Focused(), Find(p.entry));
  Press(p.keyToReplay);
  ASSERT_EQ(Focused(), Find(p.replayButton)) << "the focus is on " << (Focused() ? Focused()->Path() : "nothing");
  rig->input.SetGamepadConnected(true);
  rig->input.InjectGamepadButton(mud::input::GamepadButton::A, true);
  rig->Frame(kFrame);
  rig->input.InjectGamepadButton(mud::input::GamepadButton::A, false);
  ASSERT_TRUE(Until([&] { return InScene(p.scene); }));
  rig->Frame(kFrame);
  auto* viewer = rig->engine->FindComponent<game::replay::ReplayViewer>();
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(viewer->open());
  ASSERT_TRUE(viewer->ready());
  EXPECT_EQ(Find("ReplayViewer/ReadoutCard/Title")->GetComponent<mud::ui::Text>()->text, p.heading);
  EXPECT_EQ(rig->services.store->GetString(keys::kWatchReplay), "") << "taken once";

  // Under the viewer no race is run, and nothing can decide one.
  const game::RaceContext* race = game::RaceContext::Of(*rig->engine);
  ASSERT_NE(race, nullptr);
  EXPECT_TRUE(race->showsReplayOnly);
  EXPECT_EQ(rig->engine->FindComponent<game::replay::RunRecorder>(), nullptr) << "nothing of this scene is recorded";
  for (int i = 0; i < 60 * 6; ++i) rig->Frame(kFrame);
  game::GameManager* gm = game::GameManager::instance;
  EXPECT_FALSE(gm->isGameStarted) << "no start signal";
  gm->LevelCompleted();
  gm->TimeOver();
  gm->LevelFailed();
  rig->Frame(kFrame);
  EXPECT_FALSE(gm->isLevelCompleted || gm->isLevelFailed);
  const auto* ghost = rig->engine->FindComponent<game::GhostCar>();
  EXPECT_TRUE(ghost && !ghost->hasGhost() && !ghost->finding()) << "no ghost is looked for";

  // The back key closes it; Home comes back on the same page, the focus on the entry.
  Press("Escape");
  ASSERT_TRUE(Until([&] { return InScene("Home") && Shown(p.pageObject); }));
  ASSERT_TRUE(Until([&] { return Focused() == Find(p.entry); }, 30)) << "the focus is on " << (Focused() ? Focused()->Path() : "nothing");
  EXPECT_TRUE(Shown(p.replayButton));

  // What the race would have left: design events, store rows, replay files. Only the hand-over keys moved,
  // and they are empty again.
  for (size_t i = eventsBefore; i < rig->services.analytics.Events().size(); ++i)
    ADD_FAILURE() << "sent " << rig->services.analytics.Events()[i].name;
  std::map<std::string, std::string> changed;
  for (const auto& [key, value] : mud::test::StoreRows(root / "data" / "store.db"))
    if (!rowsBefore.contains(key) || rowsBefore.at(key) != value) changed[key] = value;
  const std::map<std::string, std::string> handOver = {{"strings:" + std::string(keys::kWatchReplay), ""},
                                                       {"strings:" + std::string(keys::kReturnToLevelList), ""}};
  for (const auto& [key, value] : changed)
    EXPECT_TRUE(handOver.contains(key) && handOver.at(key) == value) << key << " = " << value;
  EXPECT_EQ(FilesIn(root / "replays"), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Places, ReplayFromAList, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
