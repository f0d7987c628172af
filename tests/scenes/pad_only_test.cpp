// The game with a pad alone, as a player on a sofa has it: from Home every menu is reached with the D-pad
// and A (the settings and each of their pages, the controls list, the garage, the modes and a level), B
// goes back, a race pauses on Start and restarts or goes home from the pause panel, and the game quits from
// the main menu; on a first start the name is typed on the on-screen keys, and the level list's other pages
// (the player's own levels, the daily level) open from their tabs; and the result cards' buttons, after a
// finish and after a failure, take the player on, round again or home. No key, no mouse, no automation click:
// only pad buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/keys/store_keys.h"
#include "game/race/game_manager.h"
#include "game/settings/settings_keys.h"
#include "game/settings/settings_panel_script.h"
#include "packages/touchcontrols/touch_controls.h"
#include "scenes/scene_catalogue.h"
#include "support/game_screens.h"

namespace scenes {
namespace {

using Pad = mud::input::GamepadButton;

class PadOnly : public testing::Test, protected mud::test::GameScreens {
protected:
  void SetUp() override {
    StartScreens();
    store->SetInt(game::keys::kNameSet, 1);
    store->SetString(game::keys::kPlayerName, "Wren");
    input.SetGamepadConnected(true);
  }
  void Press(Pad button) {
    input.InjectGamepadButton(button, true);
    Frame();
    input.InjectGamepadButton(button, false);
    Frame();
  }
  // Walks the focus with the D-pad toward the object, the way that lies nearest its direction each press;
  // true once it holds the focus.
  bool FocusOn(const std::string& path) {
    const mud::Object* target = engine.Find(path);
    if (!target) return false;
    for (int i = 0; i < 40; ++i) {
      const mud::Object* f = ui.FocusedObject();
      if (f == target && ui.ShowingFocusRing()) return true;
      const auto to = ui.ScreenCenterOf(*target);
      const auto from = f ? ui.ScreenCenterOf(*f) : std::nullopt;
      if (!to) return false;
      if (f && !from) {
        RunFor(0.1);  // a screen still coming up puts its focus where it wants it
        continue;
      }
      if (!ui.ShowingFocusRing()) {
        Press(Pad::DpadDown);  // the first press shows where the focus is
        continue;
      }
      const glm::vec2 d = *to - *from;
      Press(std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? Pad::DpadRight : Pad::DpadLeft) : (d.y > 0 ? Pad::DpadDown : Pad::DpadUp));
    }
    return ui.FocusedObject() == target;
  }
  void Choose(const std::string& path) {
    ASSERT_TRUE(FocusOn(path)) << "the pad cannot reach " << path << " (the focus is on "
                               << (ui.FocusedObject() ? ui.FocusedObject()->Path() : std::string("nothing")) << ")";
    Press(Pad::A);
  }

};

TEST_F(PadOnly, EveryMenuARaceItsRestartAndQuittingWithThePadAlone) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  RunFor(0.5);
  // The settings, every page of them, and back.
  Choose("SettingsButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("settingsCard"); }, 2.0));
  auto* pages = engine.FindComponent<game::SettingsPanelScript>();
  for (const auto& page : pages->pages) {
    Choose("settingsCard/" + page.name + "Tab");
    EXPECT_EQ(pages->currentPage(), page.name) << "the pad opens the " << page.name << " page";
  }
  Choose("settingsCard/GAMETab");
  Choose("DifficultyNext");
  EXPECT_EQ(store->GetInt(game::keys::kDifficulty), 2) << "a row changed with the pad";
  Press(Pad::B);
  ASSERT_TRUE(RunUntil([&] { return !Shown("settingsCard"); }, 2.0)) << "B closes the settings";
  // The controls list, and back.
  Choose("ControlsButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("controlsCard"); }, 2.0));
  Press(Pad::B);
  ASSERT_TRUE(RunUntil([&] { return !Shown("controlsCard"); }, 2.0));
  // The garage, the modes, a level.
  Choose("PlayButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("MainMenuPanel") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);  // a look at the car
  Choose("NextButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("ModeSelectionPanel") && !Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);
  Choose("LevelSelection/LevelButton1");
  ASSERT_TRUE(RunUntil([&] { return engine.activeScene() && engine.activeScene()->name() == "Level 1"; }, 30.0));
  ASSERT_TRUE(RunUntil([&] { return Shown("gamePanel"); }, 8.0));
  // Start pauses; RESTART from the pause panel races the level again.
  Press(Pad::Start);
  ASSERT_TRUE(RunUntil([&] { return Shown("pausePanel"); }, 2.0));
  const mud::Scene* first = engine.activeScene();
  Choose("pausePanel/Panel/RestartButton");
  ASSERT_TRUE(RunUntil([&] { return engine.activeScene() != first && engine.activeScene()->name() == "Level 1"; }, 30.0))
      << "the race restarts";
  ASSERT_TRUE(RunUntil([&] { return Shown("gamePanel"); }, 8.0));
  // HOME from the pause panel, then the main menu's back: the quit question, and QUIT.
  Press(Pad::Start);
  ASSERT_TRUE(RunUntil([&] { return Shown("pausePanel"); }, 2.0));
  Choose("pausePanel/Panel/HomeButton");
  ASSERT_TRUE(RunUntil([&] { return engine.activeScene()->name() == "Home" && Shown("MainMenuPanel"); }, 30.0));
  RunFor(0.5);
  Press(Pad::B);
  ASSERT_TRUE(RunUntil([&] { return Shown("exitDialogue"); }, 2.0)) << "B on the main menu asks to quit";
  Choose("exitDialogue/Panel/YesButton");
  EXPECT_TRUE(RunUntil([&] { return engine.quitRequested(); }, 2.0)) << "the pad quits the game";
}

// A first start asks for a name: the on-screen keys type it, OK keeps it; in the garage a locked car's
// unlock dialog opens and closes; on the level list a locked level says so and OK closes it, and the race
// list's pages, the player's own levels and the daily level, each open from their tab; B goes back.
TEST_F(PadOnly, AFirstStartsNameTheLockedCarAndLevelAndTheListsPagesWithThePadAlone) {
  store->SetInt(game::keys::kNameSet, 0);
  store->SetString(game::keys::kPlayerName, "");
  ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
  ASSERT_TRUE(RunUntil([&] { return Shown("playerNameInputDialogue"); }, 3.0)) << "a first start asks for a name";
  RunFor(0.5);  // laid out
  for (const char* key : {"Key_J", "Key_O", "KeyBackspace", "Key_O"}) Choose("playerNameInputDialogue/Panel/Keyboard/" + std::string(key));
  Choose("playerNameInputDialogue/Panel/OkButton");
  ASSERT_TRUE(RunUntil([&] { return !Shown("playerNameInputDialogue"); }, 2.0)) << "OK keeps the typed name";
  EXPECT_EQ(store->GetInt(game::keys::kNameSet), 1);
  EXPECT_EQ(store->GetString(game::keys::kPlayerName), "Jo") << "a capital for the word's start, one letter taken back";

  Choose("PlayButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("MainMenuPanel") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);
  // The D-pad browses the cars; beside SELECT on a locked car's row, WATCH takes the focus first.
  const auto carNumber = [&] { return engine.Find("carNumberText")->GetComponent<mud::ui::Text>()->text; };
  const std::string first = carNumber();
  Press(Pad::DpadRight);
  ASSERT_NE(carNumber(), first) << "the D-pad browses";
  RunFor(0.5);
  Choose("WatchVideosButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("showAdsDialogue"); }, 2.0)) << "a locked car offers its unlock";
  RunFor(0.5);
  Choose("showAdsDialogue/Panel/CloseButton");
  ASSERT_TRUE(RunUntil([&] { return !Shown("showAdsDialogue"); }, 2.0));
  RunFor(0.5);
  EXPECT_TRUE(FocusOn("buyButton")) << "the price's button is in reach too";
  Press(Pad::DpadDown);
  Press(Pad::DpadLeft);  // along the row to SELECT
  Press(Pad::DpadLeft);  // and from its end, back to the first car
  EXPECT_EQ(carNumber(), first);
  RunFor(0.5);
  Choose("NextButton");
  ASSERT_TRUE(RunUntil([&] { return Shown("ModeSelectionPanel") && !Shown("CarSelectionPanel") && !Shown("loadingPanel"); }, 10.0));
  RunFor(0.5);
  Choose("LevelSelection/LevelButton2");
  ASSERT_TRUE(RunUntil([&] { return Shown("LevelSelection/lockLevelPanel"); }, 2.0)) << "a locked level says so";
  RunFor(0.5);
  Choose("LevelSelection/lockLevelPanel/Panel/OkButton");
  ASSERT_TRUE(RunUntil([&] { return !Shown("LevelSelection/lockLevelPanel"); }, 2.0));
  for (const char* page : {"CustomLevels", "DailyLevel"}) {
    Choose(page == std::string("CustomLevels") ? "ModeSelectionPanel/CustomTab" : "ModeSelectionPanel/DailyTab");
    EXPECT_TRUE(RunUntil([&] { return Shown(std::string("ModeSelectionPanel/") + page); }, 2.0)) << page << " opens from its tab";
  }
  Choose("ModeSelectionPanel/LevelsTab");
  EXPECT_TRUE(RunUntil([&] { return Shown("LevelSelection") && !Shown("ModeSelectionPanel/DailyLevel"); }, 2.0));
  Press(Pad::B);
  EXPECT_TRUE(RunUntil([&] { return Shown("CarSelectionPanel") && !Shown("ModeSelectionPanel"); }, 5.0)) << "B goes back to the garage";
}

// The cards at the end of a race, each of their ways on with the pad: RESTART after a finish, RESTART and
// HOME after a failure, and NEXT to the next level. The outcome is called directly: the driving to it is
// tested elsewhere, here it is what the pad does with the cards.
TEST_F(PadOnly, TheResultCardsWayOnWithThePadAlone) {
  store->SetInt(game::keys::kMode, game::keys::kModeFree);
  store->SetInt(game::keys::kLevel, 1);
  store->SetInt(game::keys::kSelectedVehicle, 1);
  const auto race = [&](const std::string& level) {
    return RunUntil([&] { return engine.activeScene() && engine.activeScene()->name() == level && Shown("gamePanel") && game::GameManager::instance; },
                    30.0);
  };
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  ASSERT_TRUE(race("Level 1"));
  struct Step {
    bool finished;       // else failed
    const char* button;  // on the card
    const char* then;    // the scene that follows
  };
  const Step steps[] = {{true, "levelCompletePanel/Panel/RestartButton", "Level 1"},
                        {false, "levelFailedPanel/Panel/RestartButton", "Level 1"},
                        {false, "levelFailedPanel/Panel/HomeButton", "Home"}};
  for (const Step& step : steps) {
    const mud::Scene* before = engine.activeScene();
    if (step.finished)
      game::GameManager::instance->LevelCompleted();
    else
      game::GameManager::instance->LevelFailed(game::GameManager::FailReason::LeftTheCourse);
    const std::string card = step.finished ? "levelCompletePanel" : "levelFailedPanel";
    ASSERT_TRUE(RunUntil([&] { return Shown(card); }, 8.0)) << card;
    RunFor(0.5);  // laid out
    Choose(step.button);
    ASSERT_TRUE(RunUntil([&] { return engine.activeScene() != before && engine.activeScene()->name() == step.then; }, 30.0))
        << step.button << " leads to " << step.then;
    if (std::string(step.then) != "Home") {
      ASSERT_TRUE(race(step.then));
    }
  }
  // From Home into level 1 again, a finish, and NEXT.
  store->SetInt(game::keys::kLevel, 1);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  ASSERT_TRUE(race("Level 1"));
  game::GameManager::instance->LevelCompleted();
  ASSERT_TRUE(RunUntil([&] { return Shown("levelCompletePanel"); }, 8.0));
  RunFor(0.5);
  Choose("levelCompletePanel/Panel/NextButton");
  EXPECT_TRUE(RunUntil([&] { return engine.activeScene() && engine.activeScene()->name() == "Level 2"; }, 30.0)) << "NEXT races level 2";
}

}  // namespace
}  // namespace scenes
