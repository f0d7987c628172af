// The panel companions: the showing count shared by every panel for the whole process, the dialogue on
// every counter-th showing, the scene-bound events and the design event they send; and the dialogue that
// hides itself while a store flag reads exactly 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/services/on_enable_disable_dialogues.h"
#include "game/services/on_enable_disable_event_handler.h"
#include "packages/analytics/analytics_client.h"

namespace game {
namespace {

// Drives panel handlers through real activation changes in a one-scene engine and checks what each
// showing or hiding causes. Panel() builds a hidden panel, by default with a hidden dialogue,
// Show() flips it, and Shown() looks up the outcome by name. The engine is given raw pointers to
// the store and the analytics client, so both are declared before it and outlive it. The showing
// count is static and would carry over between tests, so the constructor resets it each time.
class PanelCompanions : public ::testing::Test {
protected:
  PanelCompanions() {
    mud::Log::SetQuiet(true);
    OnEnableDisableEventHandler::dialogueShowCounter = 0;  // as at the start of a process
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::analytics::AnalyticsClient>(&analytics);
    analytics.Initialise("");
    // The build body adds nothing; the scene is loaded so that activeScene() gives Panel()
    // somewhere to create objects.
    engine.AddScene("Panels", [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; });
    engine.LoadSceneImmediately("Panels");
  }

  // A hidden panel with the handler and a hidden dialogue of its own.
  OnEnableDisableEventHandler* Panel(const std::string& name, int counter, bool withDialogue = true) {
    mud::Scene& s = *engine.activeScene();
    mud::Object* panel = s.CreateObject(name);
    // Hidden before the handler is attached, so the first Show() is a real change from off to on,
    // made once the counter and dialogue are set.
    panel->SetActive(false);
    auto* handler = panel->AddComponent<OnEnableDisableEventHandler>();
    handler->counter = counter;
    if (withDialogue) {
      mud::Object* dialogue = s.CreateObject(name + "Dialogue");
      dialogue->SetActive(false);
      handler->dialogue = dialogue;
    }
    return handler;
  }
  // A name that finds no object also reads as not shown, so an EXPECT_FALSE here depends on the
  // name being spelled right.
  bool Shown(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeInHierarchy();
  }
  void Show(OnEnableDisableEventHandler* panel, bool shown) { panel->object().SetActive(shown); }

  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::analytics::AnalyticsClient analytics;
  mud::Engine engine;
};

TEST_F(PanelCompanions, TheCountIsSharedSoTheThirdShowingOfAnyPanelPopsItsDialogue) {
  auto* a = Panel("A", 3);
  auto* b = Panel("B", 3);
  Show(a, true);   // 1
  Show(b, true);   // 2
  EXPECT_FALSE(Shown("ADialogue"));
  EXPECT_FALSE(Shown("BDialogue"));
  Show(b, false);
  Show(b, true);   // 3: B's
  EXPECT_TRUE(Shown("BDialogue"));
  EXPECT_FALSE(Shown("ADialogue"));
  engine.Find("BDialogue")->SetActive(false);
  // A is still active from its first showing, so each pass hides it before showing it again.
  // Totals 4 and 5 do not divide by 3; 6 does, and it is A that is being shown then.
  for (int i = 0; i < 3; ++i) {  // 4, 5, 6: the sixth is A's
    Show(a, false);
    Show(a, true);
  }
  EXPECT_TRUE(Shown("ADialogue"));
  EXPECT_FALSE(Shown("BDialogue"));
  EXPECT_EQ(OnEnableDisableEventHandler::dialogueShowCounter, 6);
}

// Each pass shows three panels, so two passes bring the total to 6: the panel with counter 0 and
// the one without a dialogue add to it as well.
TEST_F(PanelCompanions, CounterOnePopsEveryTimeZeroNeverAndNoDialogueStillCounts) {
  auto* every = Panel("Every", 1);
  auto* never = Panel("Never", 0);
  auto* bare = Panel("Bare", 1, false);
  int raised = 0;
  bare->onEnableEvent.Add([&] { ++raised; });
  for (int i = 0; i < 2; ++i) {
    Show(never, true);
    EXPECT_FALSE(Shown("NeverDialogue"));
    Show(never, false);
    Show(every, true);
    EXPECT_TRUE(Shown("EveryDialogue"));
    // Hidden by hand because hiding the panel leaves its dialogue open, and the second pass would
    // then pass on the first one's result.
    engine.Find("EveryDialogue")->SetActive(false);
    Show(every, false);
    Show(bare, true);
    Show(bare, false);
  }
  EXPECT_EQ(raised, 2) << "the event is raised even when there is no dialogue to show";
  EXPECT_EQ(OnEnableDisableEventHandler::dialogueShowCounter, 6);
}

TEST_F(PanelCompanions, SceneBoundEventsSendTheirDesignEvents) {
  auto* panel = Panel("Results", 0);
  panel->onEnableEvent.Add([panel] { panel->RegisterDesignEvent("UI_Navigation:Results:Shown"); });
  panel->onDisableEvent.Add([panel] { panel->RegisterDesignEvent("UI_Navigation:Results:Hidden"); });
  Show(panel, true);
  EXPECT_TRUE(analytics.WasSent("UI_Navigation:Results:Shown"));
  EXPECT_FALSE(analytics.WasSent("UI_Navigation:Results:Hidden"));
  Show(panel, false);
  EXPECT_TRUE(analytics.WasSent("UI_Navigation:Results:Hidden"));
  EXPECT_FALSE(Shown("ResultsDialogue")) << "hiding the panel never touches the dialogue";
  panel->RegisterDesignEvent("Bad::Name");
  EXPECT_FALSE(analytics.WasSent("Bad::Name")) << "the client's name rule still holds";
}

struct FlagCase {
  int stored;
  bool staysShown;
};

class DialogueFlag : public PanelCompanions, public ::testing::WithParamInterface<FlagCase> {};

// For a stored 1 the second showing proves that the flag is acted on again after the component has
// already hidden its own object. Two frames run before the check, so the test does not pin down on
// which of them the hiding happens.
TEST_P(DialogueFlag, OnlyExactlyOneHidesTheDialogueAgainAndAgain) {
  mud::Object* dialogue = engine.activeScene()->CreateObject("RateDialogue");
  dialogue->AddComponent<OnEnableDisableDialogues>()->prefVariable = "RateUs";
  store->SetInt("RateUs", GetParam().stored);
  for (int showing = 0; showing < 2; ++showing) {
    dialogue->SetActive(true);
    engine.Frame(1.0 / 60);
    engine.Frame(1.0 / 60);
    EXPECT_EQ(dialogue->activeSelf(), GetParam().staysShown) << "showing " << showing;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, DialogueFlag,
                         ::testing::Values(FlagCase{0, true}, FlagCase{1, false}, FlagCase{2, true},
                                           FlagCase{-1, true}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the sign is spelled out: -1 becomes StoredMinus1.
                           const int v = info.param.stored;
                           return "Stored" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

}  // namespace
}  // namespace game
