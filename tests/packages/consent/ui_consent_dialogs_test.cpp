// The consent dialogs drawn with the game's UI, driven the way a player drives them: the terms dialog's links
// open through the safe URL opener and its accept button (or Enter on it) closes it once; the privacy dialog's
// toggles flip on a click, the answers are stored under the package's keys when it closes (by its button or
// the back key) and the next dialog starts from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/input/input_state.h"
#include "engine/platform/url_opener.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "packages/consent/ui_consent_dialogs.h"

namespace mud::consent {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Runs a routine until the dialog's wait completes, as the ad service's privacy routine does.
class Waiter : public Component {
public:
  bool done = false;
  Routine WaitFor(WaitUntil wait) {
    co_await std::move(wait);
    done = true;
  }
};

class ConsentUi : public ::testing::Test {
protected:
  ConsentUi() {
    Log::SetQuiet(true);
    engine.SetService<Store>(store.get());
    engine.SetService<ui::UiSystem>(&ui);
    previous = SetUrlLauncher([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.size() > 1 ? argv[1] : "");
      return true;
    });
  }
  ~ConsentUi() override { SetUrlLauncher(previous); }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      ui.Update(engine, input, {1920, 1080});
      engine.Frame(kFrame);
    }
  }
  bool Click(const std::string& path) {
    Object* o = engine.Find(path);
    const bool ok = o && ui.Activate(*o);
    Frames();
    return ok;
  }
  void Press(const char* key) {
    input.BeginFrame();
    input.InjectKey(key, true);
    ui.Update(engine, input, {1920, 1080});
    engine.Frame(kFrame);
    input.BeginFrame();
    input.InjectKey(key, false);
    Frames();
  }
  bool Shown(const std::string& path) const {
    const Object* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }

  std::unique_ptr<Store> store = Store::InMemory();
  ui::UiSystem ui;
  input::InputState input;
  Engine engine;
  UiConsentDialogs dialogs{engine, store.get()};
  std::vector<std::string> opened;
  UrlLauncher previous;
};

// The app gives the dialogs the opener that says when a page cannot be opened; every link goes through it.
TEST_F(ConsentUi, LinksGoThroughTheOpenerTheAppGives) {
  std::vector<std::string> given;
  dialogs.SetLinkOpener([&given](const std::string& url) { given.push_back(url); });
  auto terms = dialogs.CreateTermsOfServiceDialog();
  terms->SetTermsOfServiceLink("https://example.test/terms");
  terms->SetPrivacyPolicyLink("https://example.test/privacy");
  terms->Show([] {});
  Frames();
  EXPECT_TRUE(Click("TermsOfServiceDialog/TermsLink"));
  EXPECT_TRUE(Click("TermsOfServiceDialog/PrivacyLink"));
  EXPECT_EQ(given, (std::vector<std::string>{"https://example.test/terms", "https://example.test/privacy"}));
  EXPECT_TRUE(opened.empty()) << "not also through the plain opener";
}

TEST_F(ConsentUi, TheTermsDialogOpensItsLinksAndClosesOnceOnAccept) {
  int closed = 0;
  {
    auto terms = dialogs.CreateTermsOfServiceDialog();
    terms->SetTermsOfServiceLink("https://example.test/terms");
    terms->SetPrivacyPolicyLink("file:///etc/passwd");
    terms->Show([&] { ++closed; });
  }  // the caller lets go; the dialog stays up until answered
  Frames();
  ASSERT_TRUE(Shown("TermsOfServiceDialog"));
  ui.Layout(engine, {1920, 1080});
  EXPECT_TRUE(ui.ModalShown());
  EXPECT_TRUE(Click("TermsOfServiceDialog/TermsLink"));
  EXPECT_TRUE(Click("TermsOfServiceDialog/PrivacyLink"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/terms"}) << "a non-web address opens nothing";
  EXPECT_EQ(closed, 0);
  Press("Escape");
  EXPECT_TRUE(Shown("TermsOfServiceDialog")) << "the terms have no cancel";
  EXPECT_TRUE(Click("TermsOfServiceDialog/AcceptButton"));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(store->GetInt(kTermsAcceptedKey), 1);
  Frames();
  EXPECT_EQ(engine.Find("TermsOfServiceDialog"), nullptr);
  ui.Layout(engine, {1920, 1080});
  EXPECT_FALSE(ui.ModalShown());
}

TEST_F(ConsentUi, EnterAcceptsTheTermsOnceTheDialogIsUp) {
  int closed = 0;
  dialogs.CreateTermsOfServiceDialog()->Show([&] { ++closed; });
  Frames(30);  // the dialog's pop-in
  Press("Return");  // shows where the focus is
  Press("Return");
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(opened.empty()) << "the focus was on Accept, not on a link";
}

// The first key only shows the ring on a dialog that came up by itself (a key pressed before it showed must not
// answer it unseen); one that came up after a key the player pressed takes Enter at once.
TEST_F(ConsentUi, ADialogThatFollowsTheKeysTakesEnterAtOnce) {
  int termsClosed = 0;
  dialogs.CreateTermsOfServiceDialog()->Show([&] { ++termsClosed; });
  Frames(30);
  Press("Return");
  Press("Return");
  ASSERT_EQ(termsClosed, 1);
  auto dialog = dialogs.CreateConsentDialog();
  dialog->AddSection("Ads", "Ads Personalization", "Relevant ads.", true);
  auto* waiter = engine.survivingScene().CreateObject("Waiter")->AddComponent<Waiter>();
  waiter->StartRoutine(waiter->WaitFor(dialog->ShowAndWait()));
  dialog.reset();
  Frames(30);
  ASSERT_TRUE(Shown("ConsentDialog"));
  Press("Return");
  Frames(3);
  EXPECT_TRUE(waiter->done) << "one Enter closed the privacy dialog";
  EXPECT_FALSE(Shown("ConsentDialog"));
}

struct CloseCase {
  const char* name;
  int toggleClicks;
  bool byBackKey;
  const char* stored;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PrivacyDialog : public ConsentUi, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PrivacyDialog, StoresWhatTheToggleShowsWhenClosed) {
  auto dialog = dialogs.CreateConsentDialog();
  dialog->AddSection("Ads", "Ads Personalization", "Relevant ads.", true);
  dialog->AddPrivacyPolicies({"https://example.test/a", "https://example.test/b"});
  auto* waiter = engine.survivingScene().CreateObject("Waiter")->AddComponent<Waiter>();
  waiter->StartRoutine(waiter->WaitFor(dialog->ShowAndWait()));
  dialog.reset();  // the routine's wait and the dialog's own hold keep it up
  Frames(3);
  ASSERT_TRUE(Shown("ConsentDialog"));
  EXPECT_TRUE(Shown("ConsentDialog/PolicyLink1"));
  EXPECT_EQ(engine.Find("ConsentDialog/Ads")->GetComponentInChildren<ui::Text>()->text, "Ads Personalization");
  EXPECT_FALSE(waiter->done);
  for (int i = 0; i < GetParam().toggleClicks; ++i) ASSERT_TRUE(Click("ConsentDialog/Ads"));
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::None) << "nothing is stored before the dialog closes";
  if (GetParam().byBackKey)
    Press("Escape");
  else
    ASSERT_TRUE(Click("ConsentDialog/CloseButton"));
  Frames(2);
  EXPECT_TRUE(waiter->done);
  EXPECT_FALSE(Shown("ConsentDialog"));
  EXPECT_EQ(store->GetString(AnswerKey("Ads")), GetParam().stored);

  // The next dialog starts from the stored answer, whatever its initial value says.
  auto next = dialogs.CreateConsentDialog();
  next->AddSection("Ads", "Ads Personalization", "Relevant ads.", true);
  waiter->StartRoutine(waiter->WaitFor(next->ShowAndWait()));
  Frames();
  EXPECT_EQ(engine.Find("ConsentDialog/Ads")->GetComponent<ui::Toggle>()->isOn, std::string(GetParam().stored) == "Yes");
}

INSTANTIATE_TEST_SUITE_P(Closes, PrivacyDialog,
                         ::testing::Values(CloseCase{"UnchangedIsYes", 0, false, "Yes"},
                                           CloseCase{"SwitchedOff", 1, false, "No"},
                                           CloseCase{"OffAndOnAgain", 2, false, "Yes"},
                                           CloseCase{"SwitchedOffThenBackKey", 1, true, "No"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentUi, StoredAnswersReadBackAndAMissingOneIsNone) {
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::None);
  store->SetString(AnswerKey("Ads"), "No");
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::No);
  store->SetString(AnswerKey("Ads"), "Yes");
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::Yes);
  EXPECT_EQ(AnswerKey("Ads"), "consent.Ads");
}

// A stored answer that is neither exactly "Yes" nor exactly "No" was never written by the dialog: it is no
// consent, and never "no answer yet" (which would allow personalised ads). The dialog shows it as off.
struct DamagedAnswerCase {
  const char* name;
  std::string stored;
};
void PrintTo(const DamagedAnswerCase& c, std::ostream* os) { *os << c.name; }

class DamagedAnswer : public ConsentUi, public ::testing::WithParamInterface<DamagedAnswerCase> {};

TEST_P(DamagedAnswer, ReadsAsUnreadableAndTheDialogShowsItOff) {
  store->SetString(AnswerKey("Ads"), GetParam().stored);
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::Unreadable);
  auto dialog = dialogs.CreateConsentDialog();
  dialog->AddSection("Ads", "Ads Personalization", "Relevant ads.", true);
  auto* waiter = engine.survivingScene().CreateObject("Waiter")->AddComponent<Waiter>();
  waiter->StartRoutine(waiter->WaitFor(dialog->ShowAndWait()));
  Frames();
  ASSERT_TRUE(Shown("ConsentDialog"));
  EXPECT_FALSE(engine.Find("ConsentDialog/Ads")->GetComponent<ui::Toggle>()->isOn);
  // Closing it unchanged stores a real answer in place of the damaged one.
  ASSERT_TRUE(Click("ConsentDialog/CloseButton"));
  Frames(2);
  EXPECT_EQ(store->GetString(AnswerKey("Ads")), "No");
  EXPECT_EQ(dialogs.GetConsent("Ads"), ConsentAnswer::No);
}

INSTANTIATE_TEST_SUITE_P(Forms, DamagedAnswer,
                         ::testing::Values(DamagedAnswerCase{"LowerCaseNo", "no"}, DamagedAnswerCase{"UpperCaseNo", "NO"},
                                           DamagedAnswerCase{"NoWithTrailingSpace", "No "},
                                           DamagedAnswerCase{"Zero", "0"}, DamagedAnswerCase{"LowerCaseYes", "yes"},
                                           DamagedAnswerCase{"YesWithNewline", "Yes\n"},
                                           DamagedAnswerCase{"EmptyButStored", ""},
                                           DamagedAnswerCase{"NotText", std::string("\xffY\0s", 4)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::consent
