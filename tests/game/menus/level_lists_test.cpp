// The three level lists as one design: per mode and unlock count, which marks clear, which levels load and
// which answer with the lock notice; "level" written even for a locked level; level names that are not a
// level refused before anything is written; each mode's own count; the per-mode log lines; the texts of
// the level load (" N%") and of the panel switch (" N %"); the design event.
#include "menu_fixture.h"

namespace game::test {
namespace {

const LevelListFamily* const kFamilies[] = {&kFreeModeList, &kMultiPlayerList, &kTimeTrialList};

class LevelList : public MenuFixture {
protected:
  void EnterList(int mode) {
    SetPref(keys::kNameSet, 1);
    SetPref(keys::kUnlockMultiPlayerMode, 1);
    SetPref(keys::kUnlockedTimeTrialMode, 1);
    EnterHome();
    ShowPanel("ModeSelectionPanel");
    if (mode == 1) Modes()->MultiPlayerModeButton();
    if (mode == 2) Modes()->TimeTrialModeButton();
    Frame();
  }
  std::string Path(int mode, const std::string& child) const {
    return std::string(kFamilies[mode]->className) + "/" + child;
  }
  bool MarkShown(int mode, int level) const {
    return Obj(Path(mode, "LevelButton" + std::to_string(level)))->child(1)->activeSelf();
  }
};

struct CountCase {
  int mode;
  int stored;    // the unlock count in the store before the list shows
  int expected;  // the count after showing
};

class LevelLocks : public LevelList, public ::testing::WithParamInterface<CountCase> {};

TEST_P(LevelLocks, LevelsUpToTheCountOpenAndTheRestAnswerWithTheNotice) {
  const CountCase c = GetParam();
  SetPref(kFamilies[c.mode]->unlockKey, c.stored);
  EnterList(c.mode);
  LevelListController* list = List(c.mode);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Pref(kFamilies[c.mode]->unlockKey), c.expected);
  EXPECT_EQ(list->unlockLevelNum, c.expected);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(MarkShown(c.mode, n), n > c.expected) << "mark of level " << n;

  // Every level in turn: a locked one shows the notice and loads nothing, but is still written.
  for (int n = 1; n <= 10; ++n) {
    list->LoadLevel(std::to_string(n));
    EXPECT_EQ(Pref(keys::kLevel), n);
    const bool locked = n > c.expected;
    EXPECT_EQ(Shown(Path(c.mode, "lockLevelPanel")), locked) << "level " << n;
    EXPECT_EQ(engine.IsLoading(), !locked) << "level " << n;
    if (!locked) break;  // the first open level is on its way: that ends the visit
    list->OkButtonClick();
  }
  if (c.expected < 10) {
    // The level right above the count is locked, and the lock test holds for the others' lists too.
    EXPECT_TRUE(LevelListController::IsLocked(c.expected + 1, c.expected));
  }
  EXPECT_FALSE(LevelListController::IsLocked(c.expected, c.expected)) << "the level equal to the count is open";
}

INSTANTIATE_TEST_SUITE_P(
    Counts, LevelLocks,
    ::testing::Values(CountCase{0, 0, 1}, CountCase{0, 1, 1}, CountCase{0, 3, 3}, CountCase{0, 10, 10}, CountCase{0, 12, 12},
                      CountCase{1, 0, 1}, CountCase{1, 4, 4}, CountCase{1, 11, 11}, CountCase{2, 0, 1}, CountCase{2, 2, 2},
                      CountCase{2, 12, 12}),
    [](const auto& info) {
      return std::string(kFamilies[info.param.mode]->className) + "_count" + std::to_string(info.param.stored);
    });

TEST_F(LevelList, LockedChoiceWritesTheLevelButLoadsNothing) {
  SetPref(keys::kUnlockedSingleLevel, 3);
  EnterList(0);
  List(0)->LoadLevel("4");
  EXPECT_EQ(Pref(keys::kLevel), 4);
  EXPECT_TRUE(Shown("LevelSelection/lockLevelPanel"));
  EXPECT_FALSE(Shown("loadingPanel"));
  Run(1.0);
  EXPECT_EQ(engine.activeScene()->name(), scene_names::kHome);
  // Selectlevel right after the panel shows acts on level 1, open by then.
  ShowPanel("LevelSelection", false);
  ShowPanel("LevelSelection");
  List(0)->Selectlevel();
  EXPECT_EQ(Pref(keys::kLevel), 1);
  EXPECT_TRUE(engine.IsLoading());
}

TEST_F(LevelList, NamesThatAreNoLevelChangeNothing) {
  SetPref(keys::kUnlockedSingleLevel, 10);
  EnterList(0);
  SetPref(keys::kLevel, 5);
  for (const char* name : {"", "abc", "3x", " 3", "+3", "3.0", "0", "11", "-1", "99999999999"}) {
    mud::Log::ClearRecent();
    List(0)->LoadLevel(name);
    EXPECT_EQ(Pref(keys::kLevel), 5) << "'" << name << "'";
    EXPECT_FALSE(Shown("LevelSelection/lockLevelPanel")) << "'" << name << "'";
    EXPECT_FALSE(engine.IsLoading()) << "'" << name << "'";
    EXPECT_TRUE(mud::Log::Contains("LevelSelection.LoadLevel")) << "'" << name << "' says why";
  }
}

TEST_F(LevelList, EachModeKeepsItsOwnCountAndTheMarksWaitForTheNextShowing) {
  SetPref(keys::kUnlockedSingleLevel, 4);
  SetPref(keys::kUnlockedTimeLevel, 6);
  SetPref(keys::kUnlockedMultiLevel, 2);
  EnterList(1);
  const int clicks = Clicks();
  List(1)->Unlocklevelbutton();
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Pref(keys::kUnlockedMultiLevel), 3);
  EXPECT_EQ(Pref(keys::kUnlockedSingleLevel), 4);
  EXPECT_EQ(Pref(keys::kUnlockedTimeLevel), 6);
  EXPECT_TRUE(MarkShown(1, 3)) << "the mark stays until the list shows again";
  List(1)->LoadLevel("3");
  EXPECT_FALSE(Shown("MultiPlayerLevelSelectionScript/lockLevelPanel")) << "the lock test uses the new count at once";
  EXPECT_TRUE(engine.IsLoading());
}

TEST_F(LevelList, EachListWritesItsOwnLogLine) {
  struct Case {
    int mode;
    bool selectLogsLocked, loadLogsParsed;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, false, true}}) {
    EnterList(c.mode);
    mud::Log::ClearRecent();
    List(c.mode)->levelNum = 7;
    List(c.mode)->Selectlevel();
    EXPECT_EQ(mud::Log::Contains("7"), c.selectLogsLocked) << kFamilies[c.mode]->className;
    List(c.mode)->OkButtonClick();
    mud::Log::ClearRecent();
    List(c.mode)->LoadLevel("8");
    EXPECT_EQ(mud::Log::Contains("8"), c.loadLogsParsed) << kFamilies[c.mode]->className;
  }
}

TEST_F(LevelList, LevelLoadTextsHaveNoBlankBeforePercentAndOneEventIsSent) {
  SetPref(keys::kUnlockedMultiLevel, 4);
  EnterList(1);
  analytics.ClearEvents();
  List(1)->LoadLevel("4");
  EXPECT_TRUE(Shown("loadingPanel"));
  std::vector<std::string> texts;
  for (int i = 0; i < 20 && engine.activeScene()->name() == scene_names::kHome; ++i) {
    if (texts.empty() || texts.back() != TextOf("loadingPercentageText")) texts.push_back(TextOf("loadingPercentageText"));
    Frame();
  }
  EXPECT_EQ(engine.activeScene()->name(), "Level 4");
  ASSERT_GE(texts.size(), 2u) << "the bar moves with the load";
  for (const std::string& t : texts) EXPECT_TRUE(t.size() >= 3 && t.front() == ' ' && t.back() == '%' && t[t.size() - 2] != ' ') << t;
  EXPECT_EQ(analytics.CountOf("UI_Navigation:Selected_Mode_1:LevelSelection_Screen:Level_Num_4"), 1);
  EXPECT_EQ(analytics.Events().size(), 1u);
}

TEST_F(LevelList, ItsPanelSwitchWritesABlankBeforePercent) {
  EnterList(2);
  List(2)->BackButton();
  Run(kTimeToLoad + 0.1);
  EXPECT_EQ(TextOf("loadingPercentageText"), " 100 %");
  EXPECT_FALSE(Shown("TimeTrialLevelSelectionScript"));
}

}  // namespace
}  // namespace game::test
