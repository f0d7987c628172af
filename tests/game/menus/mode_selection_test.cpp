// The mode selection's rules: free mode always open, the other two open only when their flag is exactly 1,
// a locked mode answering with the notice and changing nothing, the first display once per visit, and a
// panel switch that writes no percentage text.
#include "menu_fixture.h"

namespace game::test {
namespace {

class ModeScreen : public MenuFixture {
protected:
  // The stored name flag keeps the first-visit name dialog away. The first display of the panel
  // has already clicked by the time this returns, so tests count clicks from here on.
  void EnterModes() {
    SetPref(keys::kNameSet, 1);
    EnterHome();
    ShowPanel("ModeSelectionPanel");
  }
  // Reads the mark's own state, so the answer does not depend on whether the panel around it is
  // shown.
  bool Highlighted(const std::string& button) const { return Obj(button)->child(1)->activeSelf(); }
  // In mode-number order, so {false, false, true} means that only the time trial list shows.
  std::vector<bool> Lists() const {
    return {Shown("LevelSelection"), Shown("MultiPlayerLevelSelectionScript"), Shown("TimeTrialLevelSelectionScript")};
  }
};

// `tapped` is also the mode number expected in the store when the tap opens the mode.
struct FlagCase {
  int multiFlag, timeFlag;
  int tapped;        // 1 multiplayer, 2 time trial
  bool opens;
};

class ModeFlags : public ModeScreen, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ModeFlags, AModeOpensOnlyWhenItsFlagIsExactlyOne) {
  const FlagCase c = GetParam();
  SetPref(keys::kUnlockMultiPlayerMode, c.multiFlag);
  SetPref(keys::kUnlockedTimeTrialMode, c.timeFlag);
  EnterModes();
  const int clicks = Clicks();
  c.tapped == 1 ? Modes()->MultiPlayerModeButton() : Modes()->TimeTrialModeButton();
  const char* button = c.tapped == 1 ? "MultiPlayerModeButton" : "TimeTrialModeButton";
  if (c.opens) {
    EXPECT_EQ(Pref(keys::kMode), c.tapped);
    EXPECT_EQ(Lists(), (std::vector<bool>{false, c.tapped == 1, c.tapped == 2}));
    EXPECT_TRUE(Highlighted(button));
    EXPECT_FALSE(Highlighted("FreeModeButton"));
    EXPECT_FALSE(Shown("modeLockPanel"));
    EXPECT_EQ(Clicks(), clicks + 1);
  } else {
    // 0 is what the first display stored in EnterModes, so a refused tap must leave free mode
    // chosen.
    EXPECT_EQ(Pref(keys::kMode), 0) << "nothing written";
    EXPECT_EQ(Lists(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(Highlighted("FreeModeButton"));
    EXPECT_FALSE(Highlighted(button));
    EXPECT_TRUE(Shown("modeLockPanel"));
    EXPECT_EQ(Clicks(), clicks) << "no click on a locked mode";
  }
}

// Values 2 and -1 check that a nonzero flag is not enough, and {1, 0, 2} and {-1, 1, 1} that the
// other mode's flag does not help.
INSTANTIATE_TEST_SUITE_P(Flags, ModeFlags,
                         ::testing::Values(FlagCase{0, 0, 1, false}, FlagCase{1, 0, 1, true}, FlagCase{2, 0, 1, false},
                                           FlagCase{1, 0, 2, false}, FlagCase{0, 1, 2, true}, FlagCase{1, 2, 2, false},
                                           FlagCase{1, 1, 2, true}, FlagCase{-1, 1, 1, false}),
                         [](const auto& info) {
                           // "TimeTrialTappedFlags1And2": the mode tapped, then the multiplayer and time-trial flags.
                           auto flag = [](int f) { return f < 0 ? "Minus" + std::to_string(-f) : std::to_string(f); };
                           // Test names may not hold a minus sign, hence "Minus": the last case
                           // becomes MultiPlayerTappedFlagsMinus1And1.
                           return std::string(info.param.tapped == 1 ? "MultiPlayer" : "TimeTrial") + "TappedFlags" +
                                  flag(info.param.multiFlag) + "And" + flag(info.param.timeFlag);
                         });

// Time trial is both stored and unlocked beforehand, so the 0 read after the first display can
// only come from that display. EnterModes is not used because the click count must be taken before
// the panel shows.
TEST_F(ModeScreen, FirstDisplayChoosesFreeModeOncePerVisit) {
  SetPref(keys::kMode, 2);
  SetPref(keys::kUnlockedTimeTrialMode, 1);
  SetPref(keys::kNameSet, 1);
  EnterHome();
  const int clicks = Clicks();
  ShowPanel("ModeSelectionPanel");
  EXPECT_EQ(Pref(keys::kMode), 0);
  EXPECT_EQ(Lists(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(Highlighted("FreeModeButton"));
  EXPECT_EQ(Clicks(), clicks + 1) << "the first display plays the free-mode button's click";

  // Time trial, away and back within the visit: as it was left.
  Modes()->TimeTrialModeButton();
  Modes()->BackButton();
  Run(kTimeToLoad + 0.1);
  // Without this the next ShowPanel might act on a panel that was still shown, and no second
  // display would be tested.
  ASSERT_FALSE(Shown("ModeSelectionPanel"));
  ShowPanel("ModeSelectionPanel");
  EXPECT_EQ(Pref(keys::kMode), 2);
  EXPECT_EQ(Lists(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(Highlighted("TimeTrialModeButton"));

  // A new visit to Home starts in free mode again.
  EnterHome();
  // The store still holds 2 here; the newly built controller has not had its first display yet, so
  // it chooses free mode again.
  ShowPanel("ModeSelectionPanel");
  EXPECT_EQ(Pref(keys::kMode), 0);
}

TEST_F(ModeScreen, TappingTheChosenModeShowsItsListAgainSoItsMarksRefresh) {
  EnterModes();
  // Level 2 must start locked, or the check after the tap would prove nothing.
  ASSERT_TRUE(Obj("LevelSelection/LevelButton2")->child(1)->activeSelf());
  SetPref(keys::kUnlockedSingleLevel, 2);
  // Free mode is already the chosen one. No frame runs before the check, so the lock mark has to
  // change within this call.
  Modes()->FreeModeButton();
  EXPECT_FALSE(Obj("LevelSelection/LevelButton2")->child(1)->activeSelf());
}

TEST_F(ModeScreen, ItsPanelSwitchWritesNoPercentageTextAndKeepsTheBar) {
  EnterModes();
  Obj("loadingPercentageText")->GetComponent<mud::ui::Text>()->text = "untouched";
  // 40 is neither end of the bar, so a reset at the start of the switch would show in the check
  // right after BackButton, before a frame has run.
  LoadingBar()->SetValue(40);
  Modes()->BackButton();
  EXPECT_EQ(LoadingBar()->value(), 40.0f) << "not reset first";
  Run(kTimeToLoad + 0.1);
  EXPECT_TRUE(Shown("CarSelectionPanel"));
  EXPECT_FALSE(Shown("ModeSelectionPanel"));
  EXPECT_FALSE(Shown("loadingPanel"));
  EXPECT_EQ(TextOf("loadingPercentageText"), "untouched");
}

}  // namespace
}  // namespace game::test
