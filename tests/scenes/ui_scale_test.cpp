// The game's screens at UI sizes a player can choose (75, 100, 125 and 150 %) on a 1280 x 720 and a
// 1920 x 1080 window, in the real scenes laid out by the real UI system: on every screen and dialog a player
// reaches, each word fits its rect at the size it is drawn, every control and word lies on the screen and
// inside its panel, and no two controls of a panel overlap. Text grows with the UI size wherever the
// screen has room for it: the race's readouts, the dialogs, the pause and result cards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/keys/store_keys.h"
#include "game/settings/settings_keys.h"
#include "game/race/game_manager.h"
#include "game/race/race_records.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/autopilot.h"
#include "scenes/banner_room.h"
#include "scenes/scene_catalogue.h"
#include "support/layout_checks.h"
#include "support/game_screens.h"

namespace scenes {
namespace {

struct SizeCase {
  const char* name;
  glm::vec2 screen;
  float uiScale;
};

class UiScale : public testing::TestWithParam<SizeCase>, protected mud::test::GameScreens {
protected:
  void SetUp() override {
    screen = GetParam().screen;
    ui.SetUiScale(GetParam().uiScale);
    SceneContext context;
    context.replaysDir = replaysDir;
    StartScreens(context);
    store->SetInt(game::keys::kNameSet, 1);
    store->SetString(game::keys::kPlayerName, "Wren");
    store->SetInt(game::keys::kUnlockMultiPlayerMode, 1);
  }
  // The screen or dialog a player sees now, checked whole.
  void Check(const std::string& path) {
    RunFor(0.6);  // dialogs have popped in, panels switched
    const mud::Object* root = engine.Find(path);
    ASSERT_TRUE(root && root->activeInHierarchy()) << path << " is not up";
    // WATCH REPLAY hangs under its result card on purpose.
    for (const std::string& fault : mud::test::LayoutFaults(ui, *root, GetParam().screen, {"WatchReplayButton"}))
      ADD_FAILURE() << GetParam().name << ", " << path << ": " << fault;
    ++checked;
  }
  // Up to the designed UI size the settings card starts under the top-right banner's room (the banner stays
  // up over every screen once the garage has shown it); larger sizes need the room.
  void ExpectClearOfTheBanner(const std::string& cardPath) {
    if (GetParam().uiScale > 1.0f) return;
    const mud::Object* card = engine.Find(cardPath);
    ASSERT_NE(card, nullptr) << cardPath;
    const auto rect = ui.ScreenRectOf(*card);
    ASSERT_TRUE(rect.has_value()) << cardPath << " is not laid out";
    EXPECT_GE(rect->y, kTopRightBannerClearance * GetParam().screen.y / 1080.0f - 0.5f)
        << GetParam().name << ", " << cardPath << ": its top is under the banner";
  }
  float DrawnFontPx(const std::string& path) {
    const mud::Object* o = engine.Find(path);
    return o->GetComponent<mud::ui::Text>()->ShownFontSize() * ui.PixelScaleOf(*o);
  }

  std::string replaysDir;  // empty: Home keeps no replays and its lists carry no replay entries
  int checked = 0;
};

TEST_P(UiScale, EveryMenuScreenAndDialogKeepsInsideItsPanel) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  RunFor(0.3);
  Check("MainMenuPanel");
  Click("SettingsButton");
  Check("settingsDialogue");
  ExpectClearOfTheBanner("settingsDialogue/settingsCard");
  Click("SettingsCloseButton");
  Click("ControlsButton");
  Check("controlsDialogue");
  Click("ControlsCloseButton");
  Click("Exitbtn");
  Check("exitDialogue");
  Click("exitDialogue/Panel/NoButton");
  Click("PlayButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
  Check("CarSelectionPanel");
  Click("rightArrow");
  Click("WatchVideosButton");
  Check("showAdsDialogue");
  Click("showAdsDialogue/Panel/CloseButton");
  Click("leftArrow");
  Click("NextButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("ModeSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
  Check("ModeSelectionPanel");
  Click("LevelSelection/LevelButton2");
  Check("LevelSelection/lockLevelPanel");
  Click("LevelSelection/lockLevelPanel/Panel/OkButton");
  Click("MultiPlayerModeButton");
  Check("ModeSelectionPanel");
  EXPECT_EQ(checked, 9);
}

TEST_P(UiScale, TheRaceScreensKeepInsideTheirPanelsAndTheReadoutsGrow) {
  // With a driving assist, so the HUD carries its mark and the result card the assisted board's line.
  store->SetInt(game::keys::kSteeringAssist, 1);
  store->SetInt(game::keys::kMode, game::keys::kModeFree);
  store->SetInt(game::keys::kLevel, 1);
  store->SetInt(game::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  Frame();
  Check("startPanel");
  ASSERT_TRUE(RunUntil([&] { return Shown("gamePanel"); }, 8.0));
  ASSERT_TRUE(Shown("gamePanel/assistMark"));
  Check("gamePanel");
  // The race time is drawn at the UI size on any window: the readouts have the room.
  const float designed = 60.0f * GetParam().screen.y / 1080.0f;
  EXPECT_NEAR(DrawnFontPx("raceTimeText"), designed * GetParam().uiScale, 0.5f);
  Click("gamePanel/PauseButton");
  Check("pausePanel");
  const float pausePx = DrawnFontPx("pausePanel/Panel/ResumeButton/Label");
  Click("pausePanel/Panel/SettingsButton");
  Check("pausePanel/settingsPanel");
  ExpectClearOfTheBanner("pausePanel/settingsPanel/settingsCard");
  Click("pausePanel/settingsPanel/settingsCard/SettingsCloseButton");
  Click("pausePanel/Panel/ResumeButton");
  std::string error;
  ASSERT_TRUE(mud::vehicle::SetPlayerAutopilot(engine, true, error)) << error;
  ASSERT_TRUE(RunUntil([&] { return Shown("levelCompletePanel"); }, 120.0));
  RunFor(3.0);
  Check("levelCompletePanel");
  // The pause card's words grow with the UI size, as far as the window holds the card: at least 40 % of the
  // way to the chosen size (1.2 times at 150 %, 0.9 times at 75 %).
  const float pauseAt100 = mud::ui::DefaultTheme().buttonFontSize * GetParam().screen.y / 1080.0f;
  const float least = 1.0f + 0.4f * (GetParam().uiScale - 1.0f);
  if (GetParam().uiScale > 1.0f) {
    EXPECT_GT(pausePx, pauseAt100 * least);
  } else if (GetParam().uiScale < 1.0f) {
    EXPECT_LT(pausePx, pauseAt100 * least);
  }
}

// The HUD's ASSISTED mark in the left column keeps clear of everything else in the top of the race screen at
// every size: the readouts as drawn (the gates at their widest), the time trial's clock, the buttons, the map.
TEST_P(UiScale, TheAssistMarkKeepsClearOfTheReadoutsTheClockAndTheButtons) {
  store->SetInt(game::keys::kSteeringAssist, 1);
  store->SetInt(game::keys::kMode, game::keys::kModeTimeTrial);
  store->SetInt(game::keys::kLevel, 1);
  store->SetInt(game::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  ASSERT_TRUE(RunUntil([&] { return Shown("gamePanel"); }, 8.0));
  ASSERT_TRUE(Shown("gamePanel/assistMark") && Shown("timer"));
  engine.Find("gateCountText")->GetComponent<mud::ui::Text>()->text = "GATE 12 / 12";
  RunFor(0.2);
  const auto mark = ui.ScreenRectOf(*engine.Find("gamePanel/assistMark"));
  ASSERT_TRUE(mark);
  const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
  };
  for (const char* name : {"levelNameText", "raceTimeText", "gateCountText"}) {
    const mud::Object* o = engine.Find(name);
    const auto* t = o->GetComponent<mud::ui::Text>();
    glm::vec4 ink = *ui.ScreenRectOf(*o);
    ink.z = ui.MeasureText(t->text, t->ShownFontSize(), t->bold).x * ui.PixelScaleOf(*o);  // drawn from the left
    EXPECT_FALSE(overlap(*mark, ink)) << GetParam().name << ": the mark covers " << name << " (\"" << t->text << "\")";
  }
  for (const char* name : {"timer", "gamePanel/PauseButton", "gamePanel/ResetButton", "minimap"})
    EXPECT_FALSE(overlap(*mark, *ui.ScreenRectOf(*engine.Find(name)))) << GetParam().name << ": the mark covers " << name;
}

// Race mode's result cards are its tallest: the place, a line per car, the new best and the level it opened
// on the completed card; the rival who won and a line per car on the failed one. WATCH REPLAY under either
// stays on the screen. Each outcome is given as the race controller's own, a few seconds after the start.
TEST_P(UiScale, RaceModeResultCardsKeepWatchReplayOnTheScreen) {
  struct Outcome {
    const char* panel;
    std::function<void(game::GameManager&)> decide;
    std::vector<std::string> lines;  // the card's optional lines that show for it
  };
  const Outcome outcomes[] = {
      {"levelCompletePanel", [](game::GameManager& gm) { gm.LevelCompleted(); },
       {"RacePositionRow", "Standing4", "BestTimeRow/newBestBadge", "UnlockedText"}},
      {"levelFailedPanel", [](game::GameManager& gm) { gm.LevelFailed(game::GameManager::FailReason::RivalFinishedFirst); },
       {"FailReasonText", "RacePositionRow", "Standing4"}},
  };
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.panel);
    store->SetInt(game::keys::kMode, game::keys::kModeMultiPlayer);
    store->SetInt(game::keys::kUnlockedMultiLevel, 1);  // level 1 is the highest open: completing it opens level 2
    store->SetInt(game::keys::kLevel, 1);
    store->SetInt(game::keys::kSelectedVehicle, 1);
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
    ASSERT_TRUE(RunUntil([&] { return game::GameManager::instance && game::GameManager::instance->isGameStarted; }, 10.0));
    RunFor(2.0);
    outcome.decide(*game::GameManager::instance);
    ASSERT_TRUE(RunUntil([&] { return Shown(std::string(outcome.panel) + "/Panel/WatchReplayButton"); }, 10.0));
    RunFor(3.0);
    for (const std::string& line : outcome.lines) EXPECT_TRUE(Shown(std::string(outcome.panel) + "/Panel/" + line)) << line;
    Check(outcome.panel);
    // Hung under the card, never over it: the card's own buttons stay clear of it.
    const auto card = ui.ScreenRectOf(*engine.Find(std::string(outcome.panel) + "/Panel"));
    const auto watch = ui.ScreenRectOf(*engine.Find(std::string(outcome.panel) + "/Panel/WatchReplayButton"));
    ASSERT_TRUE(card && watch);
    EXPECT_GE(watch->y, card->y + card->w - 1.0f);
  }
  EXPECT_EQ(checked, 2);
}

// Home with a replays folder, so each open level tile carries its replay button and verified badge.
class UiScaleWithReplays : public UiScale {
protected:
  void SetUp() override {
    replaysDir = (std::filesystem::temp_directory_path() / ("mudlark-ui-scale-replays-" + std::string(GetParam().name))).string();
    std::filesystem::remove_all(replaysDir);
    UiScale::SetUp();
  }
  void TearDown() override { std::filesystem::remove_all(replaysDir); }

  // The box the words of `path` are drawn in: the measured line, centred in its rect as the draw list centres
  // it; a wrapped text's whole rect.
  glm::vec4 InkOf(const std::string& path) const {
    const mud::Object* o = engine.Find(path);
    const auto* t = o->GetComponent<mud::ui::Text>();
    const glm::vec4 rect = *ui.ScreenRectOf(*o);
    if (t->wordWrap) return rect;
    const float scale = ui.PixelScaleOf(*o);
    const float size = t->ShownFontSize();
    const float width = ui.MeasureText(t->text, size, t->bold).x * scale;
    const float cap = fonts->Get(t->bold).CapHeight(size) * scale;
    EXPECT_EQ(t->align, mud::ui::TextAlign::Center) << path;
    EXPECT_EQ(t->verticalAlign, mud::ui::TextVAlign::Middle) << path;
    return {rect.x + (rect.z - width) * 0.5f, rect.y + (rect.w - cap) * 0.5f, width, cap};
  }
};

// The marks in a level tile's top corners (the replay button and the verified badge on an open level, the
// lock on a closed one) keep clear of the tile's number, name and best time as they are drawn, at every
// size; "10" is the widest number. Every entry is shown, as for a level whose best replay is verified.
TEST_P(UiScaleWithReplays, TheMarksOnALevelTileKeepClearOfItsNumberNameAndBestTime) {
  const auto apart = [](const glm::vec4& a, const glm::vec4& b, float gap) {
    return a.x + a.z + gap <= b.x || b.x + b.z + gap <= a.x || a.y + a.w + gap <= b.y || b.y + b.w + gap <= a.y;
  };
  for (int level = 1; level <= 10; ++level) {
    game::BestRun run;
    run.timeMs = 56770;
    run.carNumber = 1;
    ASSERT_TRUE(game::RaceRecords::OfferCompletedRun(engine, game::keys::kModeFree, level, run));
  }
  for (const int openLevels : {10, 1}) {
    SCOPED_TRACE(std::to_string(openLevels) + " levels open");
    store->SetInt(game::keys::kUnlockedSingleLevel, openLevels);
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
    RunFor(0.3);
    Click("PlayButton");
    ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
    Click("NextButton");
    ASSERT_TRUE(RunUntil([&] { return Shown("LevelSelection") && !Shown("loadingPanel"); }, 10.0));
    for (int level = 1; level <= openLevels; ++level)
      for (const char* entry : {"replayButton", "verifiedBadge"}) {
        mud::Object* mark = engine.Find("LevelSelection/LevelButton" + std::to_string(level) + "/" + entry);
        ASSERT_NE(mark, nullptr) << level << " " << entry;
        mark->SetActive(true);
      }
    RunFor(0.6);
    int marks = 0;
    for (int level = 1; level <= 10; ++level) {
      const std::string tile = "LevelSelection/LevelButton" + std::to_string(level);
      const bool open = level <= openLevels;
      ASSERT_EQ(Shown(tile + "/lockMark"), !open) << tile;
      std::vector<std::string> words{tile + "/Label", tile + "/LevelName"};
      if (open) words.push_back(tile + "/bestText");
      const std::vector<std::string> corners =
          open ? std::vector<std::string>{tile + "/replayButton", tile + "/verifiedBadge"} : std::vector<std::string>{tile + "/lockMark/Badge"};
      const float gap = 3.0f * ui.PixelScaleOf(*engine.Find(tile));
      for (const std::string& corner : corners) {
        ASSERT_TRUE(Shown(corner)) << corner;
        const glm::vec4 mark = *ui.ScreenRectOf(*engine.Find(corner));
        ++marks;
        for (const std::string& word : words) {
          ASSERT_TRUE(Shown(word)) << word;
          EXPECT_TRUE(apart(mark, InkOf(word), gap))
              << GetParam().name << ": " << corner << " touches the words of " << word << " (\""
              << engine.Find(word)->GetComponent<mud::ui::Text>()->text << "\")";
        }
      }
    }
    EXPECT_EQ(marks, openLevels * 2 + (10 - openLevels));
  }
}

const SizeCase kSizes[] = {
    {"Window1280x720Ui75", {1280, 720}, 0.75f},   {"Window1280x720Ui100", {1280, 720}, 1.0f},
    {"Window1280x720Ui125", {1280, 720}, 1.25f},  {"Window1280x720Ui150", {1280, 720}, 1.5f},
    {"Window1920x1080Ui75", {1920, 1080}, 0.75f}, {"Window1920x1080Ui100", {1920, 1080}, 1.0f},
    {"Window1920x1080Ui150", {1920, 1080}, 1.5f},
};

INSTANTIATE_TEST_SUITE_P(Sizes, UiScale, testing::ValuesIn(kSizes), [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Sizes, UiScaleWithReplays, testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
