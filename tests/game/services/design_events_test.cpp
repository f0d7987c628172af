// The analytics catalogue as the game spells it: every builder and constant against the names the reports
// match, including the two spellings of the mode ("Selected_Mode2" in the race, "Selected_Mode_2" in the
// level lists) and the level just played on the Next button.
#include <gtest/gtest.h>

#include <string>

#include "game/services/design_events.h"
#include "packages/analytics/analytics_client.h"

namespace game {
namespace {

// The built text is owned by the row because the parameter table lives on until the tests run,
// after the builder calls that filled it have returned. The expected side can stay a bare pointer,
// since it points at a string literal.
struct Spelling {
  std::string built;
  const char* expected;
};

class Catalogue : public ::testing::TestWithParam<Spelling> {};

// Each row is checked twice: against the literal the reports match, and against the analytics
// client's own name rule. A name spelled the same wrong way in both columns would pass the first
// check but still fail the second if the client refuses it.
TEST_P(Catalogue, SpellsEachNameExactlyAndKeepsTheNameRule) {
  EXPECT_EQ(GetParam().built, GetParam().expected);
  // The client answers with a reason, so an empty answer means the name is accepted, and a failure
  // prints why it was not.
  EXPECT_EQ(mud::analytics::AnalyticsClient::WhyNameIsRejected(GetParam().built), "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, Catalogue,
    ::testing::Values(
        Spelling{DesignEvents::RaceStarted(2, 7), "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7"},
        Spelling{std::string(DesignEvents::kPauseScreenOpened), "UI_Navigation:Gameplay_Screen:Pause_Screen_Opened"},
        Spelling{std::string(DesignEvents::kResumeButtonPressed), "UI_Navigation:Gameplay_Screen:Resume_Button_Pressed"},
        Spelling{DesignEvents::RestartButtonPressed(7), "UI_Navigation:Gameplay_Screen:Restart_Button_Pressed:LevelNo_7"},
        Spelling{DesignEvents::HomeButtonPressed(7), "UI_Navigation:Gameplay_Screen:Home_Button_Pressed:LevelNo_7"},
        Spelling{DesignEvents::NextButtonPressed(3), "UI_Navigation:Gameplay_Screen:Next_Button_Pressed:LevelNo_3"},
        Spelling{DesignEvents::LevelCompleted(2, 7), "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7:Level_Completed"},
        Spelling{DesignEvents::LevelFailed(2, 7), "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7:Level_Failed"},
        Spelling{DesignEvents::CarSelected(0), "UI_Navigation:CarSelection_Screen:Selected_Car_0"},
        Spelling{DesignEvents::LevelSelected(1, 4), "UI_Navigation:Selected_Mode_1:LevelSelection_Screen:Level_Num_4"},
        Spelling{DesignEvents::LevelSelected(2, 10), "UI_Navigation:Selected_Mode_2:LevelSelection_Screen:Level_Num_10"},
        Spelling{std::string(DesignEvents::kSettingsOpened), "UI_Navigation:MainMenu_Screen:Settings_Opened"},
        Spelling{std::string(DesignEvents::kSettingsClosed), "UI_Navigation:MainMenu_Screen:Settings_Closed"},
        Spelling{std::string(DesignEvents::kControlsOpened), "UI_Navigation:MainMenu_Screen:Controls_Opened"},
        Spelling{std::string(DesignEvents::kControlsClosed), "UI_Navigation:MainMenu_Screen:Controls_Closed"}),
    // Each case is named after its expected spelling, ':' read as '_'.
    [](const auto& info) {
      std::string name = info.param.expected;
      for (char& ch : name)
        if (ch == ':') ch = '_';
      return name;
    });

}  // namespace
}  // namespace game
