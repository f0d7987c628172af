// The main menu's rules: the name asked on the first visit and refused when empty, the label that follows
// only when the menu shows again (and cuts a stored long name), the coin label, the sound and vibration
// settings, the once-per-run interstitial on Play, the back key, and the panel switch's timing and text.
#include "menu_fixture.h"

namespace game::test {
namespace {

class MainMenu : public MenuFixture {
protected:
  void Type(const std::string& text) { Obj("playerNameInputField")->GetComponent<mud::ui::InputField>()->text = text; }
};

TEST_F(MainMenu, FirstVisitAsksForANameAndRefusesAnEmptyOne) {
  EnterHome();
  EXPECT_EQ(Pref(keys::kFirstPlay), 1);
  ASSERT_TRUE(Shown("playerNameInputDialogue"));
  for (const char* empty : {"", "   "}) {
    Type(empty);
    Menu()->PlayerNameOKButton();
    EXPECT_TRUE(Shown("playerNameInputDialogue")) << "'" << empty << "' is no name";
    EXPECT_EQ(Pref(keys::kNameSet), 0);
    EXPECT_EQ(store->GetString(keys::kPlayerName), "");
  }
  Type("  Zo\xC3\xAB ");
  const int clicks = Clicks();
  Menu()->PlayerNameOKButton();
  EXPECT_FALSE(Shown("playerNameInputDialogue"));
  EXPECT_EQ(store->GetString(keys::kPlayerName), "Zo\xC3\xAB") << "kept as typed, without the blanks around it";
  EXPECT_EQ(Pref(keys::kNameSet), 1);
  EXPECT_EQ(Clicks(), clicks) << "the OK button plays no click";
  // The label follows the next time the menu shows, not at once.
  EXPECT_EQ(TextOf("nameToShowOnMainMenu"), "");
  ShowPanel("MainMenuPanel", false);
  ShowPanel("MainMenuPanel");
  EXPECT_EQ(TextOf("nameToShowOnMainMenu"), "Zo\xC3\xAB");

  // A later visit asks no more.
  ASSERT_TRUE(engine.LoadSceneImmediately(scene_names::kHome));
  Frame();
  EXPECT_FALSE(Shown("playerNameInputDialogue"));
}

TEST_F(MainMenu, TheGreetingEchoesTheTypedNameWithNoBlankAfterHello) {
  EnterHome();
  Type("Rook");
  Obj("playerNameInputField")->GetComponent<InputNameField>()->StoreName();
  EXPECT_EQ(TextOf("greeting"), "HelloRook ");
}

TEST_F(MainMenu, StoredNamesShowWholeUpToTheLabelsLimitAndCutBeyond) {
  struct Case {
    std::string stored, shown;
  };
  const Case cases[] = {
      {"Rook", "Rook"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},           // 20 characters: whole
      {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRS\xE2\x80\xA6"},  // 21: cut, never refused
      {"<b>Bold</b>", "<b>Bold</b>"},                            // literal text
  };
  SetPref(keys::kNameSet, 1);
  for (const Case& c : cases) {
    store->SetString(keys::kPlayerName, c.stored);
    EnterHome();
    EXPECT_EQ(TextOf("nameToShowOnMainMenu"), c.shown) << c.stored;
  }
}

TEST_F(MainMenu, StartShowsCoinsAndAppliesSoundAndVibration) {
  struct Case {
    int sound, vibration;
    float volume;
    bool audioLine, vibrateLine;
  };
  const Case cases[] = {{0, 0, 1.0f, false, false}, {1, 0, 0.0f, true, false}, {0, 1, 1.0f, false, true}, {7, 2, 0.0f, true, true}};
  SetPref(keys::kTotalEarning, 250);
  for (const Case& c : cases) {
    SetPref(keys::kSound, c.sound);
    SetPref(keys::kVibration, c.vibration);
    EnterHome();
    EXPECT_EQ(TextOf("totalEarningTxt"), "250 ");
    EXPECT_EQ(audio->Volume(), c.volume) << "sound " << c.sound;
    EXPECT_EQ(Shown("audioLine"), c.audioLine) << "sound " << c.sound;
    EXPECT_EQ(Shown("vibrateLine"), c.vibrateLine) << "vibration " << c.vibration;
  }
  // The sound button: back on, stored 0, volume 1, line hidden; no click.
  const int clicks = Clicks();
  Menu()->SoundButton();
  EXPECT_EQ(Pref(keys::kSound), 0);
  EXPECT_EQ(audio->Volume(), 1.0f);
  EXPECT_FALSE(Shown("audioLine"));
  Menu()->VibrateButton();
  EXPECT_EQ(Pref(keys::kVibration), 0);
  EXPECT_FALSE(Shown("vibrateLine"));
  EXPECT_EQ(Clicks(), clicks);
}

TEST_F(MainMenu, OnlyTheFirstPlayOfARunAsksForAnInterstitial) {
  setup.withAdService = true;
  SetPref(keys::kNameSet, 1);
  EnterHome();
  auto shows = [this] {
    int n = 0;
    for (const auto& ad : fakeAds.interstitials) n += ad->shows;
    return n;
  };
  // As the splash leaves it: an interstitial loaded and waiting.
  AdsPluginScript::Instance()->RequestInterstitial();
  ASSERT_FALSE(fakeAds.interstitials.empty());
  fakeAds.interstitials.back()->ReportLoaded();
  Frame();
  const int before = shows();
  Menu()->PlayButton();
  EXPECT_EQ(shows(), before + 1);
  EXPECT_TRUE(MainMenuScript::isfirsttimeplay);
  Run(kTimeToLoad + 0.1);
  ASSERT_TRUE(Shown("CarSelectionPanel"));
  // Back on the menu (and on a new visit to Home in the same run): Play asks no more.
  Garage()->Back();
  Run(kTimeToLoad + 0.1);
  Menu()->PlayButton();
  ASSERT_TRUE(engine.LoadSceneImmediately(scene_names::kHome));
  Frame();
  Menu()->PlayButton();
  EXPECT_EQ(shows(), before + 1);
}

TEST_F(MainMenu, BackKeyAsksToQuitOnEveryFrameItIsHeld) {
  SetPref(keys::kNameSet, 1);
  EnterHome();
  const int clicks = Clicks();
  Frame([](mud::input::InputState& in) { in.InjectKey("Escape", true); });
  EXPECT_TRUE(Shown("exitDialogue"));
  Frames(4);
  EXPECT_EQ(Clicks(), clicks + 5) << "one exit request, with its click, per frame held";
  Frame([](mud::input::InputState& in) { in.InjectKey("Escape", false); });
  Frames(2);
  EXPECT_EQ(Clicks(), clicks + 5);
  Menu()->NoButton();
  EXPECT_FALSE(Shown("exitDialogue"));
  // On the way to the garage the loading screen covers the menu: the key asks nothing.
  Menu()->PlayButton();
  Frame([](mud::input::InputState& in) { in.InjectKey("Escape", true); });
  EXPECT_FALSE(Shown("exitDialogue"));
}

// The back key goes back one step: a press closes the topmost dialog open on the menu, and only the menu
// itself, with nothing open on it, asks before quitting. The press that closed a dialog, however long it is
// held, asks nothing.
TEST_F(MainMenu, BackKeyClosesTheTopmostDialogAndAsksToQuitOnlyFromTheMenuItself) {
  struct Case {
    const char* name;
    int nameSet;
    std::vector<std::string> open;  // in the order they open
    std::vector<std::string> shownAfter;
  };
  const Case cases[] = {
      {"settings", 1, {"settingsDialogue"}, {}},
      {"controls", 1, {"controlsDialogue"}, {}},
      {"the quit question", 1, {"exitDialogue"}, {}},
      {"the quit question over settings", 1, {"settingsDialogue", "exitDialogue"}, {"settingsDialogue"}},
      {"a name change", 1, {"playerNameInputDialogue"}, {}},
      {"the first name, which cannot be skipped", 0, {}, {"playerNameInputDialogue"}},
  };
  const std::vector<std::string> dialogs{"settingsDialogue", "controlsDialogue", "exitDialogue", "playerNameInputDialogue"};
  for (const Case& c : cases) {
    SetPref(keys::kNameSet, c.nameSet);
    EnterHome();
    for (const std::string& d : c.open) Obj(d)->SetActive(true);
    Frame([](mud::input::InputState& in) { in.InjectKey("Escape", true); });
    Frames(10);  // held: it closed something, so it never goes on to ask
    Frame([](mud::input::InputState& in) { in.InjectKey("Escape", false); });
    for (const std::string& d : dialogs) {
      const bool expected = std::find(c.shownAfter.begin(), c.shownAfter.end(), d) != c.shownAfter.end();
      EXPECT_EQ(Shown(d), expected) << c.name << ": " << d;
    }
  }
}

// What the player sees after a refused name: why, and the field still taking typing (Enter or a click on OK
// had ended its text entry), until they type again.
TEST_F(MainMenu, AnEmptyNameIsRefusedWithAMessageAndTheFieldTakesTypingAgain) {
  EnterHome();
  ASSERT_TRUE(Shown("playerNameInputDialogue"));
  EXPECT_FALSE(Shown("nameRefusedNotice"));
  EXPECT_EQ(ui.EditingObject(), nullptr);
  Type("  ");
  Menu()->PlayerNameOKButton();
  EXPECT_TRUE(Shown("nameRefusedNotice"));
  EXPECT_EQ(ui.EditingObject(), Obj("playerNameInputField")) << "typing goes straight into the field";
  Menu()->PlayerNameTyped();
  EXPECT_FALSE(Shown("nameRefusedNotice")) << "answered once the player types";
  Type("Ada");
  Menu()->PlayerNameOKButton();
  EXPECT_FALSE(Shown("playerNameInputDialogue"));
  // Changing the name later starts without the old refusal.
  Obj("nameRefusedNotice")->SetActive(true);
  Menu()->ChangePlayerName();
  EXPECT_TRUE(Shown("playerNameInputDialogue"));
  EXPECT_FALSE(Shown("nameRefusedNotice"));
}

TEST_F(MainMenu, PanelSwitchTakesTimeToLoadAndWritesTheBarWithABlankBeforePercent) {
  SetPref(keys::kNameSet, 1);
  EnterHome();
  Menu()->PlayButton();
  EXPECT_TRUE(Shown("loadingPanel"));
  Run(kTimeToLoad - 0.1);
  EXPECT_TRUE(Shown("MainMenuPanel")) << "still switching";
  EXPECT_GT(LoadingBar()->value(), 50.0f);
  Run(0.15);
  EXPECT_TRUE(Shown("CarSelectionPanel"));
  EXPECT_FALSE(Shown("MainMenuPanel"));
  EXPECT_FALSE(Shown("loadingPanel"));
  EXPECT_EQ(TextOf("loadingPercentageText"), " 100 %");

  // The garage takes the player back; the menu's own switch does not reset the bar, so a second switch with
  // the bar full shows no movement and still takes the whole time.
  Garage()->Back();
  Run(kTimeToLoad + 0.1);
  ASSERT_TRUE(Shown("MainMenuPanel"));
  LoadingBar()->SetValue(100);
  Menu()->PlayButton();
  Frames(3);
  EXPECT_EQ(LoadingBar()->value(), 100.0f);
  Run(kTimeToLoad - 0.15);
  EXPECT_TRUE(Shown("MainMenuPanel"));
  Run(0.2);
  EXPECT_TRUE(Shown("CarSelectionPanel"));
}

}  // namespace
}  // namespace game::test
