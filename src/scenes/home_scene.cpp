// "Home", the menu scene: for now a quick-race menu (mode, level, car, coins, play and quit).
#include "scenes/menu_scenes.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/shell/scene_load_routine.h"
#include "game/shell/store_keys.h"
#include "packages/vehicle/car_profile.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

constexpr int kLevelCount = 10;

// The quick-race menu of "Home": picks mode, level and car under the progress rules, writes the
// race hand-over keys and loads the race behind the loading bar. The back key (Escape, pad B) asks
// whether to quit, and closes that question again.
class QuickRaceMenu : public mud::Component {
public:
  std::string_view TypeName() const override { return "QuickRaceMenu"; }
  std::vector<std::string> carNames;
  std::vector<mud::Ref<mud::ui::Button>> modeButtons;   // free, multiplayer, time trial
  std::vector<mud::Ref<mud::ui::Button>> levelButtons;  // 1..10
  mud::Ref<mud::ui::Text> coinsText, carText, statusText, loadingPercentageText;
  mud::Ref<mud::ui::Slider> loadingBar;
  mud::ObjectRef loadingPanel;
  mud::ObjectRef exitDialogue, noButton;
  int mode = 0, level = 1, carIndex = 0;

  void ListOperations(mud::OperationList& ops) override {
    ops.AddWithArgument("SelectMode", [this](const std::string& a) { SelectMode(std::atoi(a.c_str())); });
    ops.AddWithArgument("SelectLevel", [this](const std::string& a) { SelectLevel(std::atoi(a.c_str())); });
    ops.Add("NextCar", [this] { ChangeCar(+1); });
    ops.Add("PreviousCar", [this] { ChangeCar(-1); });
    ops.Add("Play", [this] { Play(); });
    ops.Add("Exitbtn", [this] { Exitbtn(); });
    ops.Add("YesButton", [this] { engine().RequestQuit(); });
    ops.Add("NoButton", [this] { NoButton(); });
  }

  void Exitbtn() {
    mud::Object* dialogue = exitDialogue.Get();
    if (!dialogue || dialogue->activeSelf()) return;
    auto* ui = mud::ui::UiSystem::Of(engine());
    focusBeforeExit_ = mud::ObjectRef(ui ? ui->FocusedObject() : nullptr);
    dialogue->SetActive(true);
    // Keys and pads land on the answer that changes nothing.
    if (ui && noButton.Get()) ui->SetFocus(noButton.Get());
  }
  void NoButton() {
    mud::Object* dialogue = exitDialogue.Get();
    if (!dialogue || !dialogue->activeSelf()) return;
    dialogue->SetActive(false);
    if (auto* ui = mud::ui::UiSystem::Of(engine())) ui->SetFocus(focusBeforeExit_.Get());
  }

  bool ModeOpen(int m) const {
    if (m == 0) return true;
    auto* store = engine().service<mud::Store>();
    if (!store) return false;
    return store->GetInt(m == 1 ? game::keys::kUnlockMultiPlayerMode : game::keys::kUnlockedTimeTrialMode) == 1;
  }
  std::string_view UnlockKey(int m) const {
    return m == 1 ? game::keys::kUnlockedMultiLevel : m == 2 ? game::keys::kUnlockedTimeLevel : game::keys::kUnlockedSingleLevel;
  }
  int OpenLevels(int m) const {
    auto* store = engine().service<mud::Store>();
    return store ? std::max(1, store->GetInt(UnlockKey(m))) : 1;
  }
  bool CarOwned(int i) const {
    auto* store = engine().service<mud::Store>();
    return i == 0 || (store && store->GetInt(game::keys::CarOwnedKey(i)) == 1);
  }

  void SelectMode(int m) {
    if (m < 0 || m > 2) return;
    if (!ModeOpen(m)) {
      Status(m == 1 ? "Complete free ride level 5 to open Race" : "Complete race level 5 to open Time Trial");
      return;
    }
    mode = m;
    if (auto* store = engine().service<mud::Store>(); store && store->GetInt(UnlockKey(m)) == 0) store->SetInt(UnlockKey(m), 1);
    level = std::min(level, OpenLevels(mode));
    Refresh();
  }
  void SelectLevel(int n) {
    if (n < 1 || n > kLevelCount) return;
    if (n > OpenLevels(mode)) {
      Status("Level " + std::to_string(n) + " is locked");
      return;
    }
    level = n;
    Refresh();
  }
  void ChangeCar(int step) {
    if (carNames.empty()) return;
    const int n = static_cast<int>(carNames.size());
    for (int k = 1; k <= n; ++k) {
      const int candidate = ((carIndex + step * k) % n + n) % n;
      if (CarOwned(candidate)) {
        carIndex = candidate;
        break;
      }
    }
    Refresh();
  }
  void Play() {
    auto* store = engine().service<mud::Store>();
    if (store) {
      store->SetInt(game::keys::kMode, mode);
      store->SetInt(game::keys::kLevel, level);
      store->SetInt(game::keys::kSelectedVehicle, carIndex + 1);
    }
    const std::string scene = "Level " + std::to_string(level);
    if (engine().BuildIndexOf(scene) < 0) {
      Status("That level could not be loaded");  // the level files are checked when their scenes are built
      return;
    }
    if (auto* panel = loadingPanel.Get()) panel->SetActive(true);
    game::SceneLoadRequest request;
    request.sceneName = scene;
    StartRoutine(game::LoadSceneWithProgress(engine(), std::move(request), loadingBar, loadingPercentageText));
  }

protected:
  void Start() override {
    engine().time().SetTimeScale(1.0f);
    if (auto* store = engine().service<mud::Store>()) {
      if (store->GetInt(game::keys::CarOwnedKey(0)) == 0) store->SetInt(game::keys::CarOwnedKey(0), 1);
      if (store->GetInt(game::keys::kUnlockedSingleLevel) == 0) store->SetInt(game::keys::kUnlockedSingleLevel, 1);
    }
    Refresh();
  }
  void Update() override {
    const auto* ui = mud::ui::UiSystem::Of(engine());
    if (!ui || !ui->BackPressedThisFrame()) return;
    if (const mud::Object* panel = loadingPanel.Get(); panel && panel->activeSelf()) return;  // on the way out
    const mud::Object* dialogue = exitDialogue.Get();
    if (dialogue && dialogue->activeSelf())
      NoButton();
    else
      Exitbtn();
  }

private:
  mud::ObjectRef focusBeforeExit_;

  void Status(const std::string& text) {
    if (auto* t = statusText.Get()) t->text = text;
  }
  void Refresh() {
    static const char* kModeNames[] = {"Free Ride", "Race", "Time Trial"};
    for (int m = 0; m < static_cast<int>(modeButtons.size()); ++m)
      if (auto* b = modeButtons[m].Get()) {
        mud::ui::StyleButton(&b->object(), m == mode ? mud::ui::ButtonStyle::Primary
                                           : (ModeOpen(m) ? mud::ui::ButtonStyle::Secondary : mud::ui::ButtonStyle::Ghost));
        if (auto* label = b->object().Find("Label"))
          if (auto* t = label->GetComponent<mud::ui::Text>()) {
            t->text = kModeNames[m];
            t->color.a = ModeOpen(m) ? 1.0f : 0.35f;
          }
      }
    const int open = OpenLevels(mode);
    for (int i = 0; i < static_cast<int>(levelButtons.size()); ++i)
      if (auto* b = levelButtons[i].Get()) {
        const int n = i + 1;
        mud::ui::StyleButton(&b->object(), n == level ? mud::ui::ButtonStyle::Primary
                                                      : (n <= open ? mud::ui::ButtonStyle::Secondary : mud::ui::ButtonStyle::Ghost));
        b->interactable = n <= open;
        // Locked levels read as locked at a glance: a faint number.
        if (auto* label = b->object().Find("Label"))
          if (auto* t = label->GetComponent<mud::ui::Text>()) t->color.a = n <= open ? 1.0f : 0.3f;
      }
    if (auto* store = engine().service<mud::Store>())
      if (auto* t = coinsText.Get()) t->text = std::to_string(store->GetInt(game::keys::kTotalEarning)) + " coins";
    if (auto* t = carText.Get())
      t->text = carIndex < static_cast<int>(carNames.size()) ? carNames[carIndex] : std::string("Car");
    Status("");
  }
};

Object* AddLoadingPanel(Object* canvas, mud::Ref<mud::ui::Slider>& bar, mud::Ref<mud::ui::Text>& text) {
  const auto& theme = mud::ui::DefaultTheme();
  Object* panel = mud::ui::CreatePanel(canvas, "loadingPanel", Placement::Fill(), glm::vec4(0.03f, 0.04f, 0.06f, 0.96f));
  mud::ui::CreateText(panel, "LoadingTitle", "LOADING", theme.headingFontSize, Placement::Centered({800, 90}, {0, -80}));
  Object* barObject = mud::ui::CreateLoadingBar(panel, "loadingBar", 100, Placement::Centered({900, 36}, {0, 20}));
  Object* textObject = mud::ui::CreateText(panel, "loadingPercentageText", " 0%", theme.bodyFontSize,
                                           Placement::Centered({400, 60}, {0, 90}));
  bar = barObject->GetComponent<mud::ui::Slider>();
  text = textObject->GetComponent<mud::ui::Text>();
  return panel;
}

}  // namespace

mud::BuildSteps BuildHomeScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context) {
  const auto& theme = mud::ui::DefaultTheme();
  scene.CreateObject("Main Camera")->AddComponent<mud::view::Camera>();
  Object* canvas = mud::ui::CreateCanvas(scene, "Canvas");
  // The three panels sit edge to edge at 16:9; fitting keeps them apart on 4:3 and 16:10 windows.
  canvas->GetComponent<mud::ui::Canvas>()->fitReference = true;
  auto* backdrop = mud::ui::CreateImage(canvas, "Backdrop", Placement::Fill(), glm::vec4(0.16f, 0.20f, 0.28f, 1))
                       ->GetComponent<mud::ui::Image>();
  backdrop->gradient = true;
  backdrop->gradientBottom = glm::vec4(0.42f, 0.30f, 0.20f, 1);
  auto* menu = scene.CreateObject("QuickRaceMenu")->AddComponent<QuickRaceMenu>();

  const auto cars = mud::vehicle::LoadCarProfiles(context.assetsDir + "/cars.json");
  for (const auto& car : cars.cars) menu->carNames.push_back(car.name);
  co_yield 0.3f;

  mud::ui::CreateText(canvas, "Title", "MUDLARK", theme.titleFontSize, Placement::At(anchor::TopLeft, {80, 50}, {900, 120}),
                      {.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true});
  Object* coins = mud::ui::CreateText(canvas, "coinsText", "0 coins", theme.headingFontSize,
                                      Placement::At(anchor::TopRight, {-80, 60}, {700, 90}),
                                      {.align = mud::ui::TextAlign::Right, .color = theme.textMuted});
  menu->coinsText = coins->GetComponent<mud::ui::Text>();

  Object* modes = mud::ui::CreatePanel(canvas, "ModePanel", Placement::At(anchor::Left, {80, -40}, {520, 520}));
  mud::ui::CreateText(modes, "ModeHeading", "MODE", theme.bodyFontSize, Placement::At(anchor::Top, {0, 30}, {440, 60}));
  const char* modeIds[] = {"FreeModeButton", "MultiPlayerModeButton", "TimeTrialModeButton"};
  for (int m = 0; m < 3; ++m) {
    Object* b = mud::ui::CreateButton(modes, modeIds[m], "", Placement::At(anchor::Top, {0, 110.0f + m * 130.0f}, {440, 104}));
    auto* button = b->GetComponent<mud::ui::Button>();
    button->Bind("QuickRaceMenu.SelectMode(" + std::to_string(m) + ")", [menu, m] { menu->SelectMode(m); });
    menu->modeButtons.push_back(button);
  }

  Object* levels = mud::ui::CreatePanel(canvas, "LevelPanel", Placement::At(anchor::Center, {0, -40}, {700, 520}));
  mud::ui::CreateText(levels, "LevelHeading", "LEVEL", theme.bodyFontSize, Placement::At(anchor::Top, {0, 30}, {600, 60}));
  for (int i = 0; i < kLevelCount; ++i) {
    const int n = i + 1;
    const glm::vec2 pos{-260.0f + (i % 5) * 130.0f, 150.0f + (i / 5) * 150.0f};
    Object* b = mud::ui::CreateButton(levels, "Level" + std::to_string(n) + "Button", std::to_string(n),
                                      Placement::At(anchor::Top, pos, {110, 110}));
    auto* button = b->GetComponent<mud::ui::Button>();
    button->Bind("QuickRaceMenu.SelectLevel(" + std::to_string(n) + ")", [menu, n] { menu->SelectLevel(n); });
    menu->levelButtons.push_back(button);
  }
  co_yield 0.6f;

  Object* garage = mud::ui::CreatePanel(canvas, "CarPanel", Placement::At(anchor::Right, {-80, -40}, {480, 520}));
  mud::ui::CreateText(garage, "CarHeading", "CAR", theme.bodyFontSize, Placement::At(anchor::Top, {0, 30}, {440, 60}));
  Object* carName = mud::ui::CreateText(garage, "carText", "", theme.headingFontSize, Placement::At(anchor::Top, {0, 160}, {460, 100}));
  menu->carText = carName->GetComponent<mud::ui::Text>();
  mud::ui::CreateButton(garage, "PreviousCarButton", "<", Placement::At(anchor::Top, {-140, 320}, {150, 100}),
                        mud::ui::ButtonStyle::Secondary)
      ->GetComponent<mud::ui::Button>()
      ->Bind("QuickRaceMenu.PreviousCar", [menu] { menu->ChangeCar(-1); });
  mud::ui::CreateButton(garage, "NextCarButton", ">", Placement::At(anchor::Top, {140, 320}, {150, 100}),
                        mud::ui::ButtonStyle::Secondary)
      ->GetComponent<mud::ui::Button>()
      ->Bind("QuickRaceMenu.NextCar", [menu] { menu->ChangeCar(+1); });

  mud::ui::CreateButton(canvas, "PlayButton", "RACE!", Placement::At(anchor::Bottom, {0, -110}, {520, 130}),
                        mud::ui::ButtonStyle::Success)
      ->GetComponent<mud::ui::Button>()
      ->Bind("QuickRaceMenu.Play", [menu] { menu->Play(); });
  mud::ui::CreateButton(canvas, "Exitbtn", "Quit", Placement::At(anchor::BottomRight, {-80, -110}, {260, 100}),
                        mud::ui::ButtonStyle::Danger)
      ->GetComponent<mud::ui::Button>()
      ->Bind("QuickRaceMenu.Exitbtn", [menu] { menu->Exitbtn(); });
  Object* status = mud::ui::CreateText(canvas, "statusText", "", theme.bodyFontSize, Placement::At(anchor::Bottom, {0, -270}, {1200, 60}),
                                       {.color = theme.textMuted});
  menu->statusText = status->GetComponent<mud::ui::Text>();

  Object* exit = mud::ui::CreateModal(canvas, "exitDialogue", {900, 440}, "QUIT MUDLARK?");
  {
    Object* panel = exit->Find("Panel");
    mud::ui::CreateButton(panel, "YesButton", "QUIT", Placement::At(anchor::Bottom, {-200, -70}, {320, 110}),
                          mud::ui::ButtonStyle::Danger)
        ->GetComponent<mud::ui::Button>()
        ->Bind("QuickRaceMenu.YesButton", [menu] { menu->engine().RequestQuit(); });
    Object* no = mud::ui::CreateButton(panel, "NoButton", "STAY", Placement::At(anchor::Bottom, {200, -70}, {320, 110}),
                                       mud::ui::ButtonStyle::Secondary);
    no->GetComponent<mud::ui::Button>()->Bind("QuickRaceMenu.NoButton", [menu] { menu->NoButton(); });
    menu->noButton = no;
  }
  exit->SetActive(false);
  menu->exitDialogue = exit;

  Object* loading = AddLoadingPanel(canvas, menu->loadingBar, menu->loadingPercentageText);
  loading->SetActive(false);
  menu->loadingPanel = loading;
  (void)engine;
  co_yield 1.0f;
}

}  // namespace scenes
