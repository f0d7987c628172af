// The buttons that leave a race: each shows the loading screen, sets normal speed, sends its event with
// the level just played, clicks, loads its scene behind the progress bar and asks for exactly one ad.
#include "race_fixture.h"

#include "game/services/design_events.h"

namespace game::test {
namespace {

enum class Button { Restart, Home, Next };

struct LeaveCase {
  const char* name;
  Button button;
  int level;
  bool pausedFirst;  // pressed from the pause panel (time scale 0) rather than after a failure (0.3)
  const char* event;
  const char* sceneAfter;
  int levelAfter;  // "level" once the button has run
};

class LeaveButtons : public RaceFixture, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveButtons, LoadTheirSceneAtNormalSpeedWithOneAdRequest) {
  const auto c = GetParam();
  setup.levelFailedTime = 0.5f;
  EnterStartedRace(0, c.level);
  const GameManager* race = Gm();
  if (c.pausedFirst) {
    Gm()->PauseButton();
    ASSERT_FLOAT_EQ(TimeScale(), 0.0f);
  } else {
    Gm()->LevelFailed();
    Run(1.0);
    ASSERT_FLOAT_EQ(TimeScale(), 0.3f);
  }
  const auto requests = InterstitialAsks();
  const int clicks = Cues(AudioScript::Cue::Click);
  switch (c.button) {
    case Button::Restart: Gm()->RestartButton(); break;
    case Button::Home: Gm()->HomeButton(); break;
    case Button::Next: Gm()->NextButton(); break;
  }
  EXPECT_TRUE(Shown("loadingPanel"));
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_FALSE(Gm()->isGamePaused);
  if (c.button != Button::Next) {
    EXPECT_FALSE(Shown("pausePanel"));
  }
  EXPECT_TRUE(analytics.WasSent(c.event));
  EXPECT_EQ(Cues(AudioScript::Cue::Click), clicks + 1);
  EXPECT_EQ(InterstitialAsks(), requests + 1) << "exactly one interstitial per leave button";
  EXPECT_EQ(store->GetInt(keys::kLevel), c.levelAfter);
  EXPECT_EQ(TextOf("loadingPercentageText"), " 0%") << "the first step writes the bar at once";

  // Escape or pad Start while the scene is being left (what the race keys call): no second pause, so no
  // frozen, silent load and no second ad request.
  const int pauses = analytics.CountOf(DesignEvents::kPauseScreenOpened);
  Gm()->PauseButton();
  EXPECT_FALSE(Gm()->isGamePaused);
  EXPECT_FALSE(Shown("pausePanel"));
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_EQ(analytics.CountOf(DesignEvents::kPauseScreenOpened), pauses);
  EXPECT_EQ(InterstitialAsks(), requests + 1);

  RunUntil([&] { return engine.activeScene()->name() == c.sceneAfter && GameManager::instance != race; }, 5.0);
  EXPECT_EQ(engine.activeScene()->name(), c.sceneAfter);
  if (std::string_view(c.sceneAfter) == scene_names::kHome) {
    EXPECT_EQ(GameManager::instance, nullptr) << "the old race controller is gone with its scene";
  } else {
    ASSERT_NE(GameManager::instance, nullptr);
    EXPECT_NE(GameManager::instance, race);
    Frames(1);
    EXPECT_EQ(Gm()->currentLevel, c.levelAfter);
    EXPECT_FALSE(Gm()->isLevelFailed) << "a new race starts fresh";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaveButtons,
    ::testing::Values(
        LeaveCase{"RestartFromPause", Button::Restart, 4, true,
                  "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_4", "Level 4", 4},
        LeaveCase{"RestartAfterFailure", Button::Restart, 4, false,
                  "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_4", "Level 4", 4},
        LeaveCase{"HomeFromPause", Button::Home, 7, true, "UI_Navigation:Gameplay_Screen:Home_Button_Pressed:LevelNo_7",
                  "Home", 7},
        LeaveCase{"NextOnThree", Button::Next, 3, false, "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_3",
                  "Level 4", 4},
        LeaveCase{"NextOnNine", Button::Next, 9, false, "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_9",
                  "Level 10", 10},
        // The last level has no next one: back to the menu with "level" unchanged.
        LeaveCase{"NextOnTen", Button::Next, 10, false, "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_10",
                  "Home", 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeaveButtons, SoundOffStaysSilentWhileLeaving) {
  store->SetInt(keys::kSound, 1);
  EnterStartedRace(0, 2);
  Gm()->PauseButton();
  Gm()->HomeButton();
  EXPECT_FLOAT_EQ(Volume(), 0.0f);
}

TEST_F(LeaveButtons, RaceWithoutAdServiceAudioOrAnalyticsPausesAndRestarts) {
  setup.withAudioScript = false;
  setup.withAdService = false;
  engine.SetService<mud::analytics::AnalyticsClient>(nullptr);  // events are skipped
  engine.SetService<mud::audio::AudioDevice>(nullptr);          // the volume has nowhere to go
  EnterStartedRace(0, 2);
  ASSERT_EQ(AdsPluginScript::Instance(), nullptr);
  mud::Log::ClearRecent();
  Gm()->PauseButton();
  Gm()->RestartButton();
  EXPECT_EQ(InterstitialAsks(), 0) << "no service, no ask";
  RunUntil([this] { return GameManager::instance && GameManager::instance->isGameStarted; }, 8.0);
  EXPECT_TRUE(Gm()->isGameStarted);
  Gm()->LevelCompleted();
  EXPECT_TRUE(Gm()->isLevelCompleted);
  EXPECT_TRUE(analytics.Events().empty());
}

TEST_F(LeaveButtons, StaticInstancesFollowTheLiveSceneAcrossManyLoads) {
  setup.gameStartTime = 0.1f;
  for (int round = 0; round < 20; ++round) {
    EnterStartedRace(0, 1 + round % 10);
    AudioScript* cues = AudioScript::instance;
    ASSERT_NE(cues, nullptr);
    EXPECT_EQ(&cues->scene(), engine.activeScene());
    Gm()->HomeButton();
    RunUntil([this] { return engine.activeScene()->name() == scene_names::kHome; }, 5.0);
    EXPECT_EQ(GameManager::instance, nullptr);
    EXPECT_EQ(AudioScript::instance, nullptr) << "Home in this test has no AudioScript: no stale one either";
  }
}

}  // namespace
}  // namespace game::test
