// A player's own level raced as the game races it: "Custom NAME" is found in the levels folder when it is
// first asked for (and a name that is no file there, or no id, is no scene), its HUD says CUSTOM, its
// completed panel has no next level, and finishing it in any mode pays like any race while its records go
// under its own id: no key of the built-in levels' progress or records moves.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/engine.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/levels/level_loader.h"
#include "game/race/game_manager.h"
#include "game/keys/store_keys.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"
#include "support/store_rows.h"

namespace scenes {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
constexpr double kFrame = 1.0 / 60.0;


class CustomRace : public testing::TestWithParam<int>, protected mud::test::RaceServices {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mudlark_custom_race_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::copy_file(game::levels::LevelFilePath(MUDLARK_ASSETS_DIR, 1), dir / "levels" / "my track.json");
    store = mud::Store::Open((dir / "data").string());
    ProvideTo(engine);
    SceneContext context;
    context.assetsDir = MUDLARK_ASSETS_DIR;
    context.customLevelsDir = (dir / "levels").string();
    context.headless = true;
    RegisterScenes(engine, context);
  }
  void TearDown() override { fs::remove_all(dir); }
  bool Shown(const std::string& path) const {
    const mud::Object* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }

  fs::path dir;
  mud::Engine engine;
};

TEST_P(CustomRace, ProgressGoesUnderItsOwnIdAndOpensNothing) {
  const int mode = GetParam();
  // Progress on the built-in levels the race must leave as it is: "level" names level 3, the highest open.
  ChooseRace(3, mode);
  for (auto key : {keys::kUnlockedSingleLevel, keys::kUnlockedMultiLevel, keys::kUnlockedTimeLevel}) store->SetInt(key, 3);
  store->SetString(keys::BestRunKey(mode, 3), "kept");
  const std::map<std::string, std::string> before = mud::test::StoreRows(dir / "data" / "store.db");

  ASSERT_TRUE(engine.LoadSceneImmediately("Custom my track"));
  game::GameManager* gm = game::GameManager::instance;
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->customLevelId, "my track");
  engine.Frame(kFrame);
  EXPECT_EQ(engine.Find("levelNameText")->GetComponent<mud::ui::Text>()->text, "CUSTOM  Clover Meadows");
  gm->StartGame();
  for (int i = 0; i < 120; ++i) engine.Frame(kFrame);
  gm->LevelCompleted();
  for (int i = 0; i < 60 * 5; ++i) engine.Frame(kFrame);
  ASSERT_TRUE(Shown("levelCompletePanel"));
  EXPECT_FALSE(Shown("levelCompletePanel/Panel/NextButton")) << "a custom level has no next level";
  EXPECT_FALSE(Shown("rateUsPanel")) << "level 3 is a rating level, but it was not raced";

  std::map<std::string, std::string> after = mud::test::StoreRows(dir / "data" / "store.db");
  std::map<std::string, std::string> changed;
  for (const auto& [key, value] : after)
    if (!before.contains(key) || before.at(key) != value) changed[key] = value;
  for (const auto& [key, value] : before) EXPECT_TRUE(after.contains(key)) << key << " went";
  EXPECT_EQ(changed.size(), 3u);
  EXPECT_TRUE(changed.contains("ints:TotalEarning")) << "it pays";
  EXPECT_EQ(std::stoi(changed["ints:TotalEarning"]), gm->finalScore);
  EXPECT_TRUE(changed.contains("ints:Earning"));
  EXPECT_TRUE(changed.contains("strings:" + keys::BestRunKey(mode, game::LevelRef::Custom("my track"))))
      << "its best run, under its id";
  for (const auto& [key, value] : changed) EXPECT_EQ(key.find("Level"), std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(Modes, CustomRace, testing::Values(keys::kModeFree, keys::kModeMultiPlayer, keys::kModeTimeTrial),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Free" : info.param == 1 ? "MultiPlayer" : "TimeTrial");
                         });

TEST(CustomRaceScenes, OnlyAFileOfTheFolderIsAScene) {
  mud::test::RaceServices services;
  const fs::path dir = fs::temp_directory_path() / ("mudlark_custom_scenes_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "levels" / "folder.json");
  std::ofstream(dir / "levels" / "later.json") << "{}";
  mud::Engine engine;
  services.ProvideTo(engine);
  SceneContext context;
  context.assetsDir = MUDLARK_ASSETS_DIR;
  context.customLevelsDir = (dir / "levels").string();
  RegisterScenes(engine, context);
  for (const char* name : {"Custom missing", "Custom folder", "Custom ../levels/later", "Custom ", "Custom"})
    EXPECT_LT(engine.FindOrResolveScene(name), 0) << name;
  const int index = engine.FindOrResolveScene("Custom later");
  EXPECT_GE(index, 0) << "a file added while the game runs is found when first asked for";
  EXPECT_EQ(engine.FindOrResolveScene("Custom later"), index) << "and keeps its place";
  mud::Log::ClearRecent();
  EXPECT_FALSE(engine.LoadSceneImmediately("Custom later")) << "its file is not a level";
  EXPECT_TRUE(mud::Log::Contains("later.json: "));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace scenes
