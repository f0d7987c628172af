// Real automation scripts run through the game's bridge against a small scene built here: a menu with a
// button that opens a dialog over it and writes the store, a text, and a second scene to load.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/automation_bridge.h"
#include "engine/audio/audio.h"
#include "engine/automation/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "engine/input/input_state.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace mud::app {
namespace {

// Counts presses of the "Space" key, as a race rule reading input would.
class KeyCounter : public Component {
public:
  // Scripts address the component by this name, as in "click KeyCounter.Add(4)", although the
  // object that carries it is called counterText.
  std::string_view TypeName() const override { return "KeyCounter"; }
  int presses = 0;
  void ListOperations(OperationList& ops) override {
    ops.Add("Reset", [this] { presses = 0; });
    // The lambda dereferences the parse result unchecked, so it depends on WholeNumberFrom(1, 9)
    // refusing bad text first; the failing cases below try 7abc, 99 and no argument at all.
    ops.AddWithArgument("Add", [this](const std::string& n) { presses += *ParseWholeNumber(n); }, WholeNumberFrom(1, 9));
  }

protected:
  void Update() override {
    // KeyDown has to be true for one frame per press: the script holds Space for 0.1 s, about six
    // frames at 60 a second, and expects "presses 1".
    if (auto* input = engine().service<input::InputState>(); input && input->KeyDown("Space")) ++presses;
    // The text follows the count in Update, which is why the script waits a moment after Add(4)
    // before it expects "presses 5".
    if (auto* t = object().GetComponent<ui::Text>()) t->text = "presses " + std::to_string(presses);
  }
};

struct Fixture : ::testing::Test {
  void SetUp() override {
    store = Store::InMemory();
    audio::AudioDevice::Options silent;
    silent.forceSilent = true;
    audioDevice = std::make_unique<audio::AudioDevice>(silent);
    engine.SetService<Store>(store.get());
    engine.SetService<input::InputState>(&input);
    engine.SetService<ui::UiSystem>(&ui);
    engine.AddScene("Menu", [this](Engine&, Scene& s) -> BuildSteps {
      Object* canvas = s.CreateObject("Canvas");
      canvas->AddComponent<ui::Canvas>();
      // A dialog over the whole menu, built before the button it covers once shown.
      Object* panel = s.CreateObject("pausePanel", canvas);
      auto* backdrop = panel->AddComponent<ui::Image>();
      backdrop->backdrop = backdrop->raycastTarget = true;
      panel->SetActive(false);
      Object* button = s.CreateObject("PauseButton", canvas);
      button->AddComponent<ui::Button>()->Bind("Menu.Pause", [this, panel] {
        panel->SetActive(true);
        store->SetInt("paused", 1);
        engine.time().SetTimeScale(0);
        audioDevice->SetVolume(0);
      });
      Object* counter = s.CreateObject("counterText", canvas);
      counter->AddComponent<ui::Text>()->text = "presses 0";
      counter->AddComponent<KeyCounter>();
      co_return;
    });
    engine.AddScene("Level 1", [](Engine&, Scene& s) -> BuildSteps {
      s.CreateObject("Track");
      co_yield 0.5f;
      co_return;
    });
    // A level whose file is broken: its build stops part way and the game goes to its menu instead.
    engine.AddScene("Level 2", [](Engine&, Scene& s) -> BuildSteps {
      s.CreateObject("Track");
      co_yield 0.5f;
      throw std::runtime_error("level02.json: route: missing");
    });
    engine.SetFallbackScene("Menu");
    AutomationServices services;
    services.engine = &engine;
    services.store = store.get();
    services.input = &input;
    services.audio = audioDevice.get();
    bridge = std::make_unique<AutomationBridge>(std::move(services));
    engine.LoadSceneImmediately("Menu");
  }

  // Runs the script to its end, one frame per tick, as the app does; returns the exit code.
  int Run(const std::string& text, std::string* failure = nullptr) {
    automation::ScriptRunner runner(automation::ParseScript(text, "test.mud"), *bridge);
    for (int frame = 0; frame < 20000 && runner.status() == automation::RunStatus::Running; ++frame) {
      ui.Update(engine, input, {1920, 1080});
      engine.Frame(1.0 / 60.0);
      input.BeginFrame();
      runner.Tick();
    }
    if (failure) *failure = runner.failure();
    return runner.ExitCode();
  }

  Engine engine;
  std::unique_ptr<Store> store;
  std::unique_ptr<audio::AudioDevice> audioDevice;
  input::InputState input;
  ui::UiSystem ui;
  // Declared last, so it is destroyed first, while the objects behind its service pointers still
  // exist.
  std::unique_ptr<AutomationBridge> bridge;
};

TEST_F(Fixture, AScriptClicksReadsAndLoadsThroughTheRealScene) {
  // The two spaces in "Ada  L" show that quoted text is kept as written. The last line passes
  // because Level 1 holds nothing but a Track: an object that does not exist counts as hidden.
  const char* script =
      "expect scene Menu\n"
      "expect hidden pausePanel\n"
      "click PauseButton\n"
      "expect shown pausePanel\n"
      "expect pref int paused 1\n"
      "expect timescale 0\n"
      "expect volume 0\n"
      "key down Space\n"
      "wait 0.1\n"
      "key up Space\n"
      "wait 0.1\n"
      "expect text counterText \"presses 1\"\n"
      "click KeyCounter.Add(4)\n"
      "wait 0.05\n"
      "expect text counterText \"presses 5\"\n"
      "set pref str PlayerName \"Ada  L\"\n"
      "expect pref str PlayerName \"Ada  L\"\n"
      "load Level 1\n"
      "expect scene Level 1\n"
      "expect hidden pausePanel\n";
  std::string failure;
  EXPECT_EQ(Run(script, &failure), 0) << failure;
  EXPECT_EQ(store->GetString("PlayerName"), "Ada  L");
}

// A line the game's worker logs (a replay kept) counts once the job handed to it has run, however long
// the worker takes: a check of the log must not depend on how busy the machine is.
TEST_F(Fixture, ExpectLogSeesWhatTheWorkerWasHandedBeforeIt) {
  WorkQueue work;
  engine.SetService<WorkQueue>(&work);
  work.Post([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Log::Line("worker: slow job done 7f3a");
  });
  std::string failure;
  EXPECT_EQ(Run("expect log \"slow job done 7f3a\"\n", &failure), 0) << failure;
  engine.SetService<WorkQueue>(nullptr);
}

struct FailingCase {
  const char* name;
  const char* script;
  // A part of the message, not the whole of it, so a case pins down just what it is about.
  const char* expectedInFailure;
};

class Failures : public Fixture, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(Failures, ReportFileLineAndWhatWasSeen) {
  std::string failure;
  EXPECT_EQ(Run(GetParam().script, &failure), 1);
  EXPECT_NE(failure.find(GetParam().expectedInFailure), std::string::npos) << failure;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(FailingCase{"ExpectNamesFileAndLine", "expect shown pausePanel\n", "test.mud:1"},
                      FailingCase{"ExpectTextSaysWhatItSaw", "wait 0.1\nexpect text counterText \"presses 9\"\n", "presses 0"},
                      FailingCase{"ClickUnknownButton", "click NoSuchButton\n", "NoSuchButton"},
                      FailingCase{"ClickUnknownOperation", "click KeyCounter.Jump\n", "no operation Jump"},
                      // No more than the player's pointer could: the dialog's backdrop takes the second click.
                      FailingCase{"ClickUnderADialog", "click PauseButton\nclick PauseButton\n",
                                  "test.mud:2: expected to click PauseButton, saw button 'PauseButton' is covered by 'pausePanel'"},
                      // Arguments are read whole and strictly, never as far as they look like a number.
                      FailingCase{"ArgumentWithTrailingLetters", "click KeyCounter.Add(7abc)\n",
                                  "KeyCounter.Add takes a whole number from 1 to 9, not '7abc'"},
                      FailingCase{"ArgumentNotANumber", "click KeyCounter.Add(banana)\n",
                                  "takes a whole number from 1 to 9, not 'banana'"},
                      FailingCase{"ArgumentOutOfRange", "click KeyCounter.Add(99)\n", "not '99'"},
                      FailingCase{"ArgumentMissing", "click KeyCounter.Add\n", "not ''"},
                      FailingCase{"LoadUnknownScene", "load Level 7\n", "Level 7"},
                      // The game falls back to its menu; the script must not carry on as if it had its level.
                      FailingCase{"LoadOfALevelThatFailsToBuild", "load Level 2\n",
                                  "test.mud:1: expected scene \"Level 2\" loaded, saw it fail to build "
                                  "(level02.json: route: missing) and \"Menu\" shown instead"},
                      FailingCase{"LoadByIndexThatFailsToBuild", "load 2\n", "level02.json: route: missing"},
                      FailingCase{"WaitUntilTimesOut", "wait-until shown pausePanel timeout 0.5\n", "test.mud:1"},
                      FailingCase{"ScreenshotWithoutWindow", "screenshot shot.png\n", "needs a window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::app
