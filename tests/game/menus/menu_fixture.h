// A small "Home" made in the test: every menu controller on its panel with the objects its fields name
// (dialogs, indicators, arrows, bars, notices, mode buttons with highlights, level buttons with lock marks,
// the shared loading panel), an AudioScript counting cues, and the services the menus reach (store, silent
// audio, analytics, UI and input, and optionally the ad service on a fake client). "Level 1".."Level 10"
// build over several frames, so a level load shows its progress. One 1/60 s frame at a time.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/mesh_renderer.h"
#include "game/menus/car_info.h"
#include "game/menus/car_selection_script.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu_script.h"
#include "game/menus/mode_selection_script.h"
#include "game/services/ads_plugin_script.h"
#include "game/settings/audio_script.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/ads/fake_ad_client.h"
#include "packages/analytics/analytics_client.h"
#include "support/stub_sounds.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;
// Half a second is 30 frames of kFrame. Tests run kTimeToLoad + 0.1, 36 frames, when a panel
// switch must be over, and kTimeToLoad - 0.1, 24 frames, when it must still be going.
inline constexpr float kTimeToLoad = 0.5f;

// What a test may change about Home before it calls EnterHome: the fields are read there and in
// BuildHome, not in the constructor, so a later change waits for the next load.
struct HomeSetup {
  std::vector<int> prices{0, 3000, 6000, 10000, 15000};  // one car per price
  bool withAdService = false;
};

class MenuFixture : public ::testing::Test {
protected:
  // Registers the services and scenes but loads nothing, so a test can still fill the store and
  // `setup` before EnterHome.
  MenuFixture() {
    mud::Log::SetQuiet(true);
    mud::Log::ClearRecent();
    // The flag is static and so outlives a single test. Left true by an earlier test's Play, it
    // would make the first Play here count as a later one.
    MainMenuScript::isfirsttimeplay = false;  // a fresh run
    mud::audio::AudioDevice::Options options;
    options.forceSilent = true;
    audio = std::make_unique<mud::audio::AudioDevice>(options);
    // The bank is made from the device, so it comes after `audio` exists and before its own
    // address is registered below.
    bank = mud::test::StubSoundBank(*audio);
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::audio::AudioDevice>(audio.get());
    engine.SetService<mud::audio::SoundBank>(&bank);
    engine.SetService<mud::analytics::AnalyticsClient>(&analytics);
    engine.SetService<mud::input::InputState>(&input);
    engine.SetService<mud::ui::UiSystem>(&ui);
    analytics.Initialise("");
    // Build indices as the game has them: the boot and splash scenes come first.
    auto empty = [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; };
    engine.AddScene("Boot", empty);
    engine.AddScene("Splash", empty);
    // The lambda holds the fixture and calls BuildHome anew on each load. Loading Home twice in
    // one test therefore gives fresh objects and controllers, while the store keeps its values:
    // that is how tests play a second visit in the same run.
    engine.AddScene(std::string(scene_names::kHome), [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      BuildHome(s);
      co_return;
    });
    for (int n = 1; n <= scene_names::kNumberOfLevels; ++n)
      engine.AddScene(scene_names::LevelSceneName(n), [](mud::Engine&, mud::Scene&) -> mud::BuildSteps {
        // Four yielded progress values spread the build out; Home yields none.
        co_yield 0.25f;
        co_yield 0.5f;
        co_yield 0.75f;
        co_yield 1.0f;
      });
  }

  // Builds Home and runs its first frame (creation, showing and start steps).
  void EnterHome() {
    // The ad service lives on the surviving scene, not on Home, so it is made once: a second
    // EnterHome finds the instance and skips this block. The client is registered before the
    // component is added, so it is already there when the component first looks for it.
    if (setup.withAdService && !AdsPluginScript::Instance()) {
      SetPref(keys::kGDPRShown, 1);  // the terms were settled on an earlier start
      engine.SetService<mud::ads::AdClient>(&fakeAds);
      engine.survivingScene().CreateObject("AdsPluginScript")->AddComponent<AdsPluginScript>();
    }
    // A failed load ends EnterHome before its frame, but the calling test goes on, since ASSERT
    // only leaves the function it stands in.
    ASSERT_TRUE(engine.LoadSceneImmediately(scene_names::kHome));
    Frame();
  }

  // One player frame: fresh input edges, the test's keys, UI routing, then the engine.
  void Frame(const std::function<void(mud::input::InputState&)>& events = {}) {
    // The order matters: the old edges go before the test injects new ones, and both UI and engine
    // run after that, so they see the key in the same frame. A key stays down until its release is
    // injected, so one press followed by Frames(4) makes five held frames.
    input.BeginFrame();
    // The default argument is an empty std::function, and calling that would throw.
    if (events) events(input);
    ui.Update(engine, input, {1920, 1080});
    engine.Frame(kFrame);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // Adding 0.5 rounds to the nearest frame. 0.4 s is 24 frames, and a quotient that came out as
  // 23.999 would be cut to 23 without it.
  void Run(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }

  mud::Object* Obj(const std::string& path) const { return engine.Find(path); }
  // True only if the object and its parents are active. A name that finds nothing also gives
  // false, so a false result alone does not prove that the object exists.
  bool Shown(const std::string& path) const {
    const mud::Object* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }
  // "(no text)" marks a missing object or Text component, which keeps it apart from a label that
  // is there but blank.
  std::string TextOf(const std::string& path) const {
    const mud::Object* o = engine.Find(path);
    const auto* t = o ? o->GetComponent<mud::ui::Text>() : nullptr;
    return t ? t->text : "(no text)";
  }
  // Tests compare differences from a count taken earlier, because showing a panel can itself
  // click. -1 means there is no AudioScript, which a real count cannot be confused with.
  int Clicks() const { return AudioScript::instance ? AudioScript::instance->playCount(AudioScript::Cue::Click) : -1; }
  int Pref(std::string_view key) const { return store->GetInt(key); }
  void SetPref(std::string_view key, int value) { store->SetInt(key, value); }
  mud::ui::Slider* LoadingBar() const { return Obj("loadingBar")->GetComponent<mud::ui::Slider>(); }

  // Shows a panel the way a panel switch does (the controllers' own showing steps run).
  void ShowPanel(const std::string& name, bool shown = true) {
    // Only this panel changes: showing ModeSelectionPanel leaves MainMenuPanel active beside it.
    // The frame that follows lets the showing steps run before the test looks.
    Obj(name)->SetActive(shown);
    Frame();
  }

  MainMenuScript* Menu() const { return engine.FindComponent<MainMenuScript>(); }
  CarSelectionScript* Garage() const { return engine.FindComponent<CarSelectionScript>(); }
  ModeSelectionScript* Modes() const { return engine.FindComponent<ModeSelectionScript>(); }
  LevelListController* List(int mode) const {
    // The casts give the three list types one common pointer type, which the braced list needs.
    // The match is by the family's mode number (0 free, 1 multiplayer, 2 time trial), and a mode
    // without a list gives null.
    for (auto* c : {static_cast<LevelListController*>(engine.FindComponent<LevelSelection>()),
                    static_cast<LevelListController*>(engine.FindComponent<MultiPlayerLevelSelectionScript>()),
                    static_cast<LevelListController*>(engine.FindComponent<TimeTrialLevelSelectionScript>())})
      if (c && c->family().mode == mode) return c;
    return nullptr;
  }

  HomeSetup setup;
  mud::Engine engine;
  // Each test gets its own fixture and so its own store: settings carry over between visits to
  // Home, but not between tests.
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  std::unique_ptr<mud::audio::AudioDevice> audio;
  mud::audio::SoundBank bank;
  mud::analytics::AnalyticsClient analytics;
  mud::input::InputState input;
  mud::ui::UiSystem ui;
  // Reached by the game only when `setup.withAdService` is set; tests read its interstitials to
  // count how often one was shown.
  mud::ads::FakeAdClient fakeAds;

private:
  // `shown` is the object's own state. An arrow made shown under the hidden garage panel still
  // counts as not shown until that panel is.
  static mud::Object* Make(mud::Scene& s, const std::string& name, mud::Object* parent, bool shown = true) {
    mud::Object* o = s.CreateObject(name, parent);
    o->SetActive(shown);
    return o;
  }
  static mud::ui::Text* MakeText(mud::Scene& s, const std::string& name, mud::Object* parent) {
    return Make(s, name, parent)->AddComponent<mud::ui::Text>();
  }
  static mud::ui::Slider* MakeBar(mud::Scene& s, const std::string& name, mud::Object* parent) {
    auto* bar = Make(s, name, parent)->AddComponent<mud::ui::Slider>();
    bar->maxValue = 100;
    bar->wholeNumbers = true;
    return bar;
  }
  // A button with its label as child 0 and a mark (highlight or lock) as child 1.
  static mud::Object* MakeMarkedButton(mud::Scene& s, const std::string& name, mud::Object* parent, bool markShown) {
    mud::Object* b = Make(s, name, parent);
    b->AddComponent<mud::ui::Button>();
    // Creation order fixes the child numbers: the label must come before the mark, because tests
    // read the mark as child(1).
    MakeText(s, "Label", b);
    Make(s, "mark", b, markShown);
    return b;
  }

  // The loading panel and the three main panels come first because the controllers refer to one
  // another's panels and share one bar. Fields are filled right after AddComponent, before
  // EnterHome's frame runs the controllers' first steps.
  void BuildHome(mud::Scene& s) {
    Make(s, "AudioScript", nullptr)->AddComponent<AudioScript>();
    mud::Object* loading = Make(s, "loadingPanel", nullptr, false);
    mud::Ref<mud::ui::Slider> bar = MakeBar(s, "loadingBar", loading);
    mud::Ref<mud::ui::Text> percent = MakeText(s, "loadingPercentageText", loading);

    // Only the menu starts shown, so the garage and mode controllers' showing steps wait until a
    // switch or ShowPanel turns their panel on.
    mud::Object* mainPanel = Make(s, "MainMenuPanel", nullptr);
    mud::Object* garagePanel = Make(s, "CarSelectionPanel", nullptr, false);
    mud::Object* modePanel = Make(s, "ModeSelectionPanel", nullptr, false);

    auto* menu = mainPanel->AddComponent<MainMenuScript>();
    menu->MainMenuPanel = mainPanel;
    menu->nextPanel = garagePanel;
    menu->loading = loading;
    menu->loadingbar = bar;
    menu->loadingPercentageText = percent;
    menu->timeToLoad = kTimeToLoad;
    menu->exitDialogue = Make(s, "exitDialogue", mainPanel, false);
    menu->settingsDialogue = Make(s, "settingsDialogue", mainPanel, false);
    menu->controlsDialogue = Make(s, "controlsDialogue", mainPanel, false);
    menu->audioLine = Make(s, "audioLine", mainPanel, false);
    menu->vibrateLine = Make(s, "vibrateLine", mainPanel, false);
    mud::Object* nameDialog = Make(s, "playerNameInputDialogue", mainPanel, false);
    menu->playerNameInputDialogue = nameDialog;
    mud::Object* field = Make(s, "playerNameInputField", nameDialog);
    field->AddComponent<mud::ui::InputField>();
    menu->playerNameInputField = field;
    menu->nameRefusedNotice = Make(s, "nameRefusedNotice", nameDialog, false);
    menu->nameToShowOnMainMenu = MakeText(s, "nameToShowOnMainMenu", mainPanel);
    menu->totalEarningTxt = MakeText(s, "totalEarningTxt", mainPanel);
    // The echo sits on the input field itself, reads the name there and writes its greeting to a
    // separate label on the main panel.
    auto* echo = field->AddComponent<InputNameField>();
    echo->inputField = field;
    echo->textDisplay = Make(s, "greeting", mainPanel);
    echo->textDisplay.Get()->AddComponent<mud::ui::Text>();

    auto* garage = garagePanel->AddComponent<CarSelectionScript>();
    garage->mainMenu = mainPanel;
    garage->levelSelection = modePanel;
    garage->loadingPanel = loading;
    garage->loadingBar = bar;
    garage->loadingPercentageText = percent;
    garage->timeToLoad = kTimeToLoad;
    garage->unlockPanel = Make(s, "unlockPanel", garagePanel, false);
    garage->leftArrow = Make(s, "leftArrow", garagePanel);
    garage->rightArrow = Make(s, "rightArrow", garagePanel);
    mud::Object* table = Make(s, "Turntable", garagePanel);
    // One car per price, numbered from 1. For i = 2 the object is "Car3", its carName "Car 3",
    // speed 30.4, acceleration 40.6, brakes 50 and grip 60, and its price is the third one, 6000.
    for (size_t i = 0; i < setup.prices.size(); ++i) {
      mud::Object* car = Make(s, "Car" + std::to_string(i + 1), table);
      auto* info = car->AddComponent<CarInfo>();
      info->carName = "Car " + std::to_string(i + 1);
      info->tagline = "Good at " + std::to_string(i + 1);
      info->speed = 10.4f + 10 * i;  // fractions end as whole numbers on the bars
      info->acceleration = 20.6f + 10 * i;
      info->brakes = 30 + 10.0f * i;
      info->grip = 40 + 10.0f * i;
      garage->Cars.push_back(car);
    }
    garage->prices = setup.prices;
    garage->carParticles = Make(s, "carParticles", garagePanel)->AddComponent<mud::view::ParticleEmitter>();
    garage->speedBar = MakeBar(s, "speedBar", garagePanel);
    garage->accelerationBar = MakeBar(s, "accelerationBar", garagePanel);
    garage->brakesBar = MakeBar(s, "brakesBar", garagePanel);
    garage->gripBar = MakeBar(s, "gripBar", garagePanel);
    garage->carName = MakeText(s, "carName", garagePanel);
    garage->Earning = MakeText(s, "Earning", garagePanel);
    garage->Cash = MakeText(s, "Cash", garagePanel);
    garage->carTagline = MakeText(s, "carTagline", garagePanel);
    garage->carNumberText = MakeText(s, "carNumberText", garagePanel);
    garage->selectedTag = Make(s, "selectedTag", garagePanel, false);
    garage->price = Make(s, "price", garagePanel);
    garage->lockedImage = Make(s, "lockedImage", garagePanel);
    garage->insufficientCashPanel = Make(s, "insufficientCashPanel", garagePanel, false);
    garage->buyButton = Make(s, "buyButton", garagePanel);
    garage->unlockCarOnAds = Make(s, "unlockCarOnAds", garagePanel, false);
    garage->showAdsDialogue = Make(s, "showAdsDialogue", garagePanel, false);
    garage->unlockCaronAdsText = MakeText(s, "unlockCaronAdsText", garagePanel);

    auto* modes = modePanel->AddComponent<ModeSelectionScript>();
    // Unlike the other controllers, this one is given no percentage label; a mode test checks that
    // the shared label keeps its text during this controller's switch.
    modes->loadingbar = bar;
    modes->timeToLoad = kTimeToLoad;
    modes->loading = loading;
    modes->previousPanel = garagePanel;
    modes->modeLockPanel = Make(s, "modeLockPanel", modePanel, false);
    // Buttons and lists go in the same order, free, multiplayer, time trial, so an index in either
    // vector equals the stored mode number. Keep the BuildList calls below in step with this
    // array.
    const char* buttons[] = {"FreeModeButton", "MultiPlayerModeButton", "TimeTrialModeButton"};
    for (const char* b : buttons) modes->modeButtons.push_back(MakeMarkedButton(s, b, modePanel, false));
    BuildList<LevelSelection>(s, modePanel, loading, bar, percent, modes);
    BuildList<MultiPlayerLevelSelectionScript>(s, modePanel, loading, bar, percent, modes);
    BuildList<TimeTrialLevelSelectionScript>(s, modePanel, loading, bar, percent, modes);
  }

  template <class ListType>
  static void BuildList(mud::Scene& s, mud::Object* modePanel, mud::Object* loading, mud::Ref<mud::ui::Slider> bar,
                        mud::Ref<mud::ui::Text> percent, ModeSelectionScript* modes) {
    mud::Object* panel = Make(s, "", modePanel, false);
    auto* list = panel->AddComponent<ListType>();
    // The name comes from the list component, so it can be set only once that has been added.
    // Tests find the panel by it, for example "LevelSelection".
    panel->SetName(std::string(list->family().className));
    list->loading = loading;
    list->loadingbar = bar;
    list->loadingPercentageText = percent;
    list->previousPanel = modePanel;
    list->timeToLoad = kTimeToLoad;
    list->lockLevelPanel = Make(s, "lockLevelPanel", panel, false);
    // Button n sits at index n - 1, and each starts with its lock mark on; taking locks off is
    // left to the list when it shows. All three lists use the same button names, so tests reach
    // one by path, as in "LevelSelection/LevelButton2".
    for (int n = 1; n <= scene_names::kNumberOfLevels; ++n)
      list->levelButton.push_back(MakeMarkedButton(s, "LevelButton" + std::to_string(n), panel, true));
    modes->levelSelection.push_back(panel);
  }
};

}  // namespace game::test
