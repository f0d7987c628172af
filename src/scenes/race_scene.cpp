#include "scenes/race_scene.h"
#include "game/vehicles/race_keys.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>

#include "engine/audio/clip_cache.h"
#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/core/log.h"
#include "engine/render/meshgen.h"
#include "engine/ui/ui_builder.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "engine/core/file_io.h"
#include "game/levels/custom_levels.h"
#include "game/levels/level_checks.h"
#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"
#include "game/race/best_run.h"
#include "game/race/check_points_info.h"
#include "game/art/car_effects.h"
#include "game/art/race_sounds.h"
#include "game/art/start_camera.h"
#include "game/art/track_meshes.h"
#include "game/race/game_manager.h"
#include "game/race/race_context.h"
#include "game/race/hud_arrange.h"
#include "game/race/race_hud.h"
#include "game/race/race_markers.h"
#include "game/race/race_standings.h"
#include "game/race/race_summary.h"
#include "game/race/result_widgets.h"
#include "game/race/notice_prefabs.h"
#include "game/race/player_trigger.h"
#include "game/race/popping_text_controller.h"
#include "game/race/start_countdown.h"
#include "game/race/track_tags.h"
#include "game/settings/audio_script.h"
#include "game/settings/control_settings_script.h"
#include "game/shell/game_links.h"
#include "game/keys/scene_names.h"
#include "game/vehicles/car_controller.h"
#include "game/vehicles/car_info.h"
#include "game/vehicles/vehicle_nitro.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/touchcontrols/on_screen_controls.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehicle/car_profile.h"
#include "scenes/banner_room.h"
#include "packages/vehiclecomp/autopilot.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/engine_sound.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"
#include "game/race/track_guide.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/vehicles/rival_colours.h"
#include "game/vehicles/screen_label.h"
#include "scenes/race_guides.h"
#include "scenes/car_look.h"
#include "scenes/loading_overlay.h"
#include "scenes/race_replays.h"
#include "scenes/race_results.h"
#include "scenes/race_world.h"
#include "scenes/settings_panel.h"

namespace scenes {

using game::levels::LevelData;
using game::levels::LevelLayout;
using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

[[noreturn]] void Fail(const std::string& file, const std::string& what) { throw std::runtime_error(file + ": " + what); }

using ui::ButtonOn;
using ui::TextOn;

// What the UI builder made besides the race screen's own fields (those are wired by their names).
struct RaceUi {
  Object* canvas = nullptr;
  Object* labels = nullptr;  // the car labels' layer
  ui::Text* positionText = nullptr;
  ui::Text* modeText = nullptr;
  // The two on-screen control sets; the stored control scheme shows one of them.
  Object* touchScreenControls = nullptr;
  Object* steeringConttols = nullptr;
  // The result cards' rows, for the race summary.
  game::RaceSummary::Sheet completedSheet, failedSheet;
  // The buttons of the race controller's operations, each named after its operation; bound once the
  // controller exists. The rate button takes the store page's link.
  std::vector<Object*> controllerButtons;
  Object* rateButton = nullptr;
  game::CaptionStrip* captions = nullptr;
};

// The race screen's panels, one builder each, in the order they stack on the canvas (later over earlier).
struct RaceUiParts {
  RaceUi& u;
  game::RaceContext& race;
  const LevelData& level;
  const std::string& badge;  // "LEVEL 3", or a custom level's own
  const ui::Theme& theme = ui::DefaultTheme();

  static ui::TextOptions Left() {
    ui::TextOptions o;
    o.align = ui::TextAlign::Left;
    return o;
  }
  static ui::TextOptions RightBold() {
    ui::TextOptions o;
    o.align = ui::TextAlign::Right;
    o.bold = true;
    return o;
  }
  // A button of one of the controller's operations, named after it.
  Object* ControllerButton(Object* made) const {
    u.controllerButtons.push_back(made);
    return made;
  }
  Object* PanelButton(Object* parent, const std::string& name, const std::string& label, glm::vec2 at, ui::ButtonStyle style) const {
    return ControllerButton(ui::CreateButton(parent, name, label, Placement::At(anchor::Bottom, at, {300, 96}), style));
  }

  void NitroVignette() const;
  void Hud() const;
  void Captions() const;
  void WrongWay() const;
  void StartPanel() const;
  void FinishAnimation() const;
  void PausePanel() const;
  void ResultPanels() const;
  void RatePrompt() const;
};

void RaceUiParts::NitroVignette() const {
  Object* nitroVignetteEffect = ui::CreateImage(u.canvas, "nitroVignetteEffect", Placement::Fill(), {0.2f, 0.75f, 1.0f, 0.16f});
  ui::Image* vignette = ui::ImageOn(nitroVignetteEffect);
  vignette->raycastTarget = false;
  vignette->gradient = true;
  vignette->gradientBottom = {0.1f, 0.4f, 1.0f, 0.32f};
  nitroVignetteEffect->SetActive(false);
}

// The race HUD. Out of the way of the cars: the level, race time, gates and place top left; the pause and
// reset buttons along the top edge beside the house-ad banner's corner, the map under that corner; speed,
// gear and nitro in a strip at the middle of the bottom edge, under the player's car, so the lower corners,
// where rivals run alongside, stay clear.
void RaceUiParts::Hud() const {
  Object* hud = ui::CreateRect(u.canvas, "gamePanel", Placement::Fill());
  // The two on-screen control sets; the stored control scheme shows one of them when the race starts.
  u.touchScreenControls = ui::CreateRect(hud, "touchScreenControls", Placement::Fill());
  u.touchScreenControls->AddComponent<mud::touch::OnScreenControls>()->set = mud::touch::OnScreenSet::Buttons;
  u.steeringConttols = ui::CreateRect(hud, "steeringConttols", Placement::Fill());
  u.steeringConttols->AddComponent<mud::touch::OnScreenControls>()->set = mud::touch::OnScreenSet::SteeringWheel;
  u.steeringConttols->SetActive(false);
  // As wide as the left column, so the top row keeps room for the clock and the buttons at any UI size.
  TextOn(ui::CreateText(hud, "levelNameText", badge + "  " + level.name, theme.smallFontSize,
                        Placement::At(anchor::TopLeft, {48, 40}, {440, 44}), Left()))
      ->shrinkToFit = true;
  u.positionText = TextOn(ui::CreateText(hud, "positionText", "", theme.hudFontSize,
                                         Placement::At(anchor::TopLeft, {48, 204}, {400, 64}), Left()));
  Object* speedCard = ui::CreatePanel(hud, "SpeedCard", Placement::At(anchor::Bottom, {0, -14}, {540, 104}),
                                      {0.05f, 0.06f, 0.08f, race::kHudCardOpacity});
  ui::CreateText(speedCard, "GearLabel", "GEAR", theme.smallFontSize - 6, Placement::At(anchor::TopLeft, {22, 8}, {90, 28}), Left());
  ui::CreateText(speedCard, "gearText", "1 ", 50, Placement::At(anchor::TopLeft, {22, 36}, {60, 60}), Left())
      ->AddComponent<game::GearReadout>(race);
  ui::CreateText(speedCard, "carSpeedText", "0  KM / H", 40, Placement::At(anchor::TopLeft, {84, 20}, {250, 70}), RightBold());
  ui::CreateText(speedCard, "NitroLabel", "NITRO", theme.smallFontSize - 6, Placement::At(anchor::TopLeft, {356, 14}, {160, 30}), Left());
  ui::CreateSlider(speedCard, "nitroBar", 0.0f, 100.0f, 100.0f, Placement::At(anchor::TopLeft, {356, 54}, {162, 24}),
                   theme.nitro);
  Object* nosEffects = ui::CreateText(hud, "nosEffects", "NITRO!", 64, Placement::At(anchor::Bottom, {0, -150}, {500, 90}));
  TextOn(nosEffects)->color = theme.nitro;
  nosEffects->SetActive(false);
  // The clock, shown in time-trial mode only; its text pulses when time runs short.
  glm::vec4 clockCard = theme.panel;
  clockCard.a = race::kHudCardOpacity;
  Object* timer = ui::CreatePanel(hud, "timer", Placement::At(anchor::Top, {0, 36}, {380, 110}), clockCard);
  Object* clock = ui::CreateText(timer, "timeRemainingText", "", 64, Placement::Fill());
  auto* pulse = clock->AddComponent<ui::AnimationPlayer>();
  pulse->clips = {{"Pulse", 0.6f, ui::AnimationPlayer::Effect::Pulse}};
  pulse->defaultClip = "Pulse";
  pulse->playOnEnable = false;
  // A small mark while any driving assist helps (such a run keeps its own records): in the left column,
  // after the gates passed, so at any UI size it stays clear of the time trial's clock in the middle.
  Object* assisted = ui::CreatePanel(hud, "assistMark", Placement::At(anchor::TopLeft, {316, 154}, {170, 46}, {0, 0}),
                                     {0.05f, 0.06f, 0.08f, race::kHudCardOpacity});
  ui::ImageOn(assisted)->raycastTarget = false;
  ui::CreateText(assisted, "AssistMarkText", "ASSISTED", theme.smallFontSize - 4, Placement::Fill(4), {.color = theme.accent, .bold = true});
  assisted->SetActive(race.assists.AnyDriving());
  Object* pause = ui::CreateIconButton(hud, "PauseButton", "pause", Placement::At(anchor::TopRight, {-kTopRightBannerWidthClearance, 40}, {110, 110}));
  Object* reset = ui::CreateIconButton(hud, "ResetButton", "restart",
                                       Placement::At(anchor::TopRight, {-kTopRightBannerWidthClearance - 130, 40}, {110, 110}));
  for (Object* b : {pause, reset}) {
    ButtonOn(b)->navigable = false;
    ControllerButton(b);
  }
  // The HUD comes up with the start signal: a scene seen before its first frame (automation right after a
  // load) must not show it either.
  hud->SetActive(false);
}

// The captions of the race's sounds, under the readouts in the top-left corner (sky or far hills in every
// view), on the canvas itself so they show from the countdown to the results; each line a dark pill as
// wide as its words.
void RaceUiParts::Captions() const {
  Object* strip = ui::CreateRect(u.canvas, "captionStrip", Placement::At(anchor::TopLeft, {48, 284}, {760, 116}, {0, 0}));
  u.captions = strip->AddComponent<game::CaptionStrip>();
  // One line: the newest caption, so a large UI size keeps it above the road.
  for (int i = 0; i < 1; ++i) {
    Object* line = ui::CreatePanel(strip, "CaptionLine" + std::to_string(i + 1),
                                   Placement::At(anchor::TopLeft, {0, i * 60.0f}, {200, 52}, {0, 0}),
                                   {0.02f, 0.03f, 0.05f, 0.78f});
    ui::ImageOn(line)->raycastTarget = false;
    auto* fit = line->AddComponent<ui::ContentFitter>();
    fit->paddingX = 36;
    fit->maxWidth = 760;
    ui::CreateText(line, "CaptionText", "", theme.smallFontSize + 2, Placement::Fill(), Left());
    TextOn(line->Find("CaptionText"))->align = ui::TextAlign::Center;
    line->SetActive(false);
    u.captions->lines.push_back(line);
  }
}

void RaceUiParts::WrongWay() const {
  Object* wrongWayPanel = ui::CreatePanel(u.canvas, "wrongWayPanel", Placement::Centered({760, 150}, {0, -250}), theme.danger);
  ui::CreateText(wrongWayPanel, "WrongWayText", "WRONG WAY!", theme.headingFontSize, Placement::Fill());
  wrongWayPanel->SetActive(false);
}

// Waiting for the start: the level and the mode's line, and the count down to the start signal.
void RaceUiParts::StartPanel() const {
  Object* startPanel = ui::CreateRect(u.canvas, "startPanel", Placement::Fill());
  // Kept to the top of the screen: the countdown goes under it, above the cars and their names.
  Object* card = ui::CreatePanel(startPanel, "StartCard", Placement::At(anchor::Top, {0, 56}, {1100, 172}));
  ui::CreateText(card, "LevelTitle", badge + "  -  " + level.name, theme.headingFontSize,
                 Placement::At(anchor::Top, {0, 16}, {1040, 80}));
  u.modeText = TextOn(ui::CreateText(card, "modeText", "", theme.bodyFontSize, Placement::At(anchor::Top, {0, 100}, {1040, 56})));
  // Beside the start panel, so "GO!" stays up a moment after the panel goes; just under its card, above
  // where the cars and their names stand in the start's sweep and behind the car once the chase begins.
  Object* countdown = ui::CreateText(u.canvas, "countdownText", "", 150, Placement::At(anchor::Top, {0, 236}, {600, 170}, {0.5f, 0}));
  ui::Text* t = TextOn(countdown);
  t->bold = true;
  t->outlineWidth = 6;
  t->color = theme.accent;
  countdown->AddComponent<game::StartCountdown>(race)->countdownText = t;
}

void RaceUiParts::FinishAnimation() const {
  Object* levelCompleteAnimObject = ui::CreateText(u.canvas, "levelCompleteAnimObject", "FINISHED!", 150, Placement::Centered({1200, 260}));
  auto* anim = levelCompleteAnimObject->AddComponent<ui::AnimationPlayer>();
  anim->clips = {{"PopIn", 0.5f, ui::AnimationPlayer::Effect::PopIn}};
  anim->defaultClip = "PopIn";
  anim->unscaledTime = true;
  ui::Text* t = TextOn(levelCompleteAnimObject);
  t->bold = true;
  t->outlineWidth = 6;
  t->color = theme.accent;
  levelCompleteAnimObject->SetActive(false);
}

void RaceUiParts::PausePanel() const {
  Object* pausePanel = ui::CreateModal(u.canvas, "pausePanel", {820, 770}, "PAUSED");
  Object* p = pausePanel->Find("Panel");
  PanelButton(p, "ResumeButton", "RESUME", {-170, -460}, ui::ButtonStyle::Success);
  PanelButton(p, "RestartButton", "RESTART", {-170, -330}, ui::ButtonStyle::Secondary);
  PanelButton(p, "HomeButton", "HOME", {170, -330}, ui::ButtonStyle::Secondary);
  Object* sound = ControllerButton(ui::CreateIconButton(p, "SoundButton", "sound", Placement::At(anchor::Bottom, {-90, -60}, {110, 110})));
  Object* vibrate = ControllerButton(ui::CreateIconButton(p, "VibrateButton", "vibrate", Placement::At(anchor::Bottom, {90, -60}, {110, 110})));
  // The off-indicators: a red bar across each button.
  Object* soundOffLine = ui::CreateImage(sound, "soundOffLine", Placement::Centered({120, 14}), theme.danger);
  Object* vibrateOffLine = ui::CreateImage(vibrate, "vibrateOffLine", Placement::Centered({120, 14}), theme.danger);
  for (Object* line : {soundOffLine, vibrateOffLine}) {
    line->transform().SetLocalEulerDegrees({0, 0, 45});
    line->GetComponent<ui::Image>()->raycastTarget = false;
  }
  pausePanel->SetActive(false);
}

// The results: the rows and their stacking are race::BuildCompletedRows / BuildFailedRows; the cards'
// heights follow what each shows.
void RaceUiParts::ResultPanels() const {
  Object* levelCompletePanel = ui::CreateModal(u.canvas, "levelCompletePanel", {900, 1000}, "LEVEL COMPLETE");
  {
    Object* p = levelCompletePanel->Find("Panel");
    u.completedSheet = race::BuildCompletedRows(p);
    // One row of buttons, the way on in the middle.
    auto leave = [&](const std::string& name, const std::string& label, float x, ui::ButtonStyle style) {
      return ControllerButton(ui::CreateButton(p, name, label, Placement::At(anchor::Bottom, {x, -36}, {260, 96}), style));
    };
    leave("NextButton", "NEXT", 0, ui::ButtonStyle::Primary);
    leave("RestartButton", "RESTART", -290, ui::ButtonStyle::Secondary);
    leave("HomeButton", "HOME", 290, ui::ButtonStyle::Secondary);
  }
  levelCompletePanel->SetActive(false);
  Object* levelFailedPanel = ui::CreateModal(u.canvas, "levelFailedPanel", {900, 520}, "LEVEL FAILED");
  Object* p = levelFailedPanel->Find("Panel");
  u.failedSheet = race::BuildFailedRows(p);
  PanelButton(p, "RestartButton", "RESTART", {-170, -60}, ui::ButtonStyle::Primary);
  PanelButton(p, "HomeButton", "HOME", {170, -60}, ui::ButtonStyle::Secondary);
  levelFailedPanel->SetActive(false);
}

// The rating prompt waits a few seconds, counting down on a bar, then steps aside as LATER would; the
// level's model goes up beside the finish as it starts.
void RaceUiParts::RatePrompt() const {
  Object* rateUsPanel = ui::CreateModal(u.canvas, "rateUsPanel", {820, 480}, "ENJOYING MUDLARK?");
  Object* p = rateUsPanel->Find("Panel");
  ui::CreateText(p, "RateHint", "A QUICK RATING HELPS A LOT", theme.bodyFontSize, Placement::At(anchor::Top, {0, 150}, {740, 60}));
  u.rateButton = ui::CreateButton(p, "RateUsButton", "RATE", Placement::At(anchor::Bottom, {-170, -60}, {300, 96}));
  Object* later = ui::CreateButton(p, "LaterButton", "LATER", Placement::At(anchor::Bottom, {170, -60}, {300, 96}),
                                   ui::ButtonStyle::Secondary);
  mud::ObjectRef panel(rateUsPanel);
  ButtonOn(later)->Bind("rateUsPanel.Hide", [panel] {
    if (Object* o = panel.Get()) o->SetActive(false);
  });
  Object* bar = ui::CreateSlider(p, "rateUsCountdown", 0, 10, 10, Placement::At(anchor::Top, {-30, 250}, {560, 22}),
                                 theme.accent);
  Object* value = ui::CreateText(p, "rateUsCountdownText", "", theme.smallFontSize,
                                 Placement::At(anchor::Top, {330, 236}, {80, 50}), Left());
  auto* countdown = bar->AddComponent<game::SliderDecrement>();
  countdown->slider = bar->GetComponent<ui::Slider>();
  countdown->sliderValueText = TextOn(value);
  countdown->level = level.number;
  countdown->slider->onValueChanged.Add([panel](float v) {
    if (v > 0.0f) return;
    if (Object* o = panel.Get()) o->SetActive(false);
  });
  rateUsPanel->SetActive(false);
}

RaceUi BuildRaceUi(mud::Scene& scene, game::RaceContext& race, const LevelData& level, const std::string& badge) {
  RaceUi u;
  u.canvas = ui::CreateCanvas(scene, std::string(game::PoppingTextController::kCanvasName));
  // Labels over the cars first, so every panel draws over them.
  u.labels = ui::CreateRect(u.canvas, "CarLabels", Placement::Fill());
  const RaceUiParts parts{u, race, level, badge};
  parts.NitroVignette();
  parts.Hud();
  parts.Captions();
  parts.WrongWay();
  parts.StartPanel();
  parts.FinishAnimation();
  parts.PausePanel();
  parts.ResultPanels();
  parts.RatePrompt();
  // Leaving: drawn over everything.
  BuildLoadingOverlay(u.canvas);
  return u;
}

// Dust and water spray behind a car, at its rear axle.
void AddWheelSpray(mud::Scene& scene, Object* car, const mud::vehicle::CarProfile& profile, const LevelData& level,
                   const LevelLayout& layout) {
  const glm::vec3 rear(0.0f, -RideHeight(profile) + 0.2f, profile.body.wheelbaseM * 0.5f);
  Object* dust = scene.CreateObject("Dust", car);
  dust->transform().localPosition = rear;
  dust->AddComponent<mud::view::ParticleEmitter>(mud::DustSettings(level.theme.trackColor * 1.15f))->emitting = false;
  Object* spray = scene.CreateObject("Spray", car);
  spray->transform().localPosition = rear;
  mud::ParticleEmitterSettings water = mud::DustSettings(glm::mix(level.theme.waterColor, glm::vec3(1.0f), 0.7f));
  water.velocityMps = {0.0f, 2.6f, 0.0f};
  water.accelerationMps2 = {0.0f, -9.0f, 0.0f};
  water.lifetimeSeconds = 0.7f;
  water.endSizeM = 1.2f;
  water.ratePerSecond = 70.0f;
  spray->AddComponent<mud::view::ParticleEmitter>(water)->emitting = false;
  auto* fx = car->AddComponent<game::art::WheelSpray>();
  fx->dust = dust;
  fx->spray = spray;
  for (const game::levels::WaterBody& w : layout.water)
    if (w.kind == game::levels::WaterKind::Ford) fx->water.push_back({w.centerM, w.halfSizeM, w.headingDeg, w.levelM});
}

// A label over a car, on the canvas, following it on screen.
ui::Text* CarLabel(game::RaceContext& race, Object* labels, const std::string& name, Object* target,
                   bool followActiveCar = false) {
  ui::TextOptions o;
  o.outlineWidth = 3;
  o.bold = true;
  Object* label = ui::CreateText(labels, name, "", 30, Placement::At(anchor::TopLeft, {0, 0}, {360, 44}), o);
  auto* follow = label->AddComponent<game::ScreenLabel>(race);
  follow->target = target;
  follow->followActiveCar = followActiveCar;
  return TextOn(label);
}

std::shared_ptr<const mud::ai::RacingLine> MakeLine(const LevelData& level, const LevelLayout& layout, size_t index) {
  const game::levels::RacingLine& line = layout.racingLines[index];
  std::vector<mud::ai::Waypoint> points;
  for (size_t i = 0; i < line.waypointsM.size(); ++i) {
    mud::ai::Waypoint w;
    w.positionWorld = line.waypointsM[i];
    w.widthMeters = level.terrain.track.widthM - 2.0f;
    const float d = std::min(layout.route.LengthM(), static_cast<float>(i) * line.spacingM);
    // Drivers ease off for the jumps and the water, at the pace the AI takes them.
    using mud::ai::kJumpPace, mud::ai::kWaterSplashPace;
    for (const game::levels::StuntRamp& r : level.ramps)
      if (d > r.place.atM - kJumpPace.beforeM && d < r.place.atM + r.lengthM + kJumpPace.afterM)
        w.targetSpeedMps = kJumpPace.speedMps;
    for (const game::levels::Feature& f : level.terrain.features)
      if (f.kind == game::levels::FeatureKind::Ford && std::abs(d - f.atM) < f.radiusM + kWaterSplashPace.afterM)
        w.targetSpeedMps = kWaterSplashPace.speedMps;
    points.push_back(w);
  }
  return std::make_shared<const mud::ai::RacingLine>(std::move(points), false, level.terrain.track.widthM - 2.0f);
}

// The key the player has bound to back-to-track, for the off-track sign's hint.
std::string BackToTrackKeyName(const mud::Engine& engine) {
  using mud::touch::Action;
  if (const auto* touch = mud::touch::TouchControls::Of(engine)) return touch->bindings()[Action::BackToTrack].keys[0];
  return std::string(mud::touch::InfoOf(Action::BackToTrack).defaultKeys[0]);
}

// The paint of the car the player chose; the race controller races car 1 for a number it does not have,
// and so does this.
game::PaintScheme PlayerPaint(const mud::Engine& engine, const mud::vehicle::CarProfileList& cars) {
  int chosen = game::Prefs::GetInt(engine, game::keys::kSelectedVehicle);
  if (chosen < 1 || chosen > static_cast<int>(cars.cars.size())) chosen = 1;
  const mud::vehicle::CarColours& c = cars.cars[static_cast<size_t>(chosen - 1)].colours;
  return {c.body, c.accent};
}

// The ghost: the recorded car's body and wheels, pale and see-through, casting no shadow.
void DressGhost(mud::Scene& scene, Object& body, const mud::vehicle::CarProfile& recorded) {
  mud::vehicle::CarProfile pale = recorded;
  pale.colours.body = glm::mix(recorded.colours.body, glm::vec3(0.75f, 0.92f, 1.0f), 0.55f);
  pale.colours.accent = glm::mix(recorded.colours.accent, glm::vec3(0.85f, 0.95f, 1.0f), 0.55f);
  DressCar(scene, &body, pale, LookOf(pale));
  std::vector<Object*> parts(body.children().begin(), body.children().end());
  for (Object* part : parts)
    if (auto* r = part->GetComponent<mud::view::MeshRenderer>()) {
      r->opacity = 0.42f;
      r->castsShadow = false;
      r->blobShadow = false;
    }
}

}  // namespace

void CheckRaceScene(const mud::Scene& scene, const std::string& file, int carCount, int checkpointCount) {
  namespace tags = game::tags;
  auto need = [&](bool ok, const Object& o, const std::string& what) {
    if (!ok) Fail(file, "scene object '" + o.Path() + "': " + what);
  };
  int starts = 0, finishes = 0, checkpoints = 0;
  const game::GameManager* gm = nullptr;
  bool audio = false, autopilotLine = false;
  for (const auto& owned : scene.objects()) {
    const Object& o = *owned;
    if (o.destroyed()) continue;
    const bool trigger = o.GetComponent<mud::physics::TriggerVolume>() != nullptr;
    if (o.CompareTag(tags::kStartPoint) || o.CompareTag(tags::kCheckPoint)) {
      need(o.childCount() >= 1, o, "a gate needs a child object to show when it is crossed");
      need(trigger, o, "a gate needs a trigger volume");
      if (o.CompareTag(tags::kStartPoint)) ++starts;
      if (o.CompareTag(tags::kCheckPoint)) {
        ++checkpoints;
        need(o.GetComponent<game::CheckPointsInfo>() != nullptr, o, "a checkpoint needs its CheckPointsInfo");
      }
    }
    if (o.CompareTag(tags::kWrongWayCheckpoint) || o.CompareTag(tags::kFinish) || o.CompareTag(tags::kStunt))
      need(trigger, o, "tagged '" + o.tag() + "' but has no trigger volume");
    if (o.CompareTag(tags::kFinish)) ++finishes;
    if (o.CompareTag(tags::kFailed))
      need(trigger || o.GetComponent<mud::physics::BoxCollider>(), o, "a failure zone needs a trigger or a solid");
    if (const auto* g = o.GetComponent<game::GameManager>()) gm = g;
    if (o.GetComponent<game::AudioScript>()) audio = true;
    if (const auto* a = o.GetComponent<mud::vehicle::AutopilotRoute>()) autopilotLine = a->line && a->line->IsValid();
    if (const auto* op = o.GetComponent<mud::ai::OpponentCar>()) {
      need(op->racingLine && op->racingLine->IsValid(), o, "an opponent needs a racing line");
      need(o.GetComponent<game::AICarController>() != nullptr, o, "an opponent needs an AICarController");
      need(o.GetComponent<game::PlayerTrigger>() != nullptr, o, "an opponent needs a PlayerTrigger (the finish stops it)");
      need(!o.CompareTag(tags::kPlayer), o, "an opponent must not be tagged Player");
    }
    if (o.GetComponent<game::PlayerTrigger>() && !o.CompareTag(tags::kPlayer))
      need(o.GetComponent<game::AICarController>() != nullptr, o,
           "a car other than the player's with track triggers needs an AICarController to stop at the finish");
  }
  auto needScene = [&](bool ok, const std::string& what) {
    if (!ok) Fail(file, what);
  };
  needScene(starts == 1, "the scene needs exactly one object tagged StartPoint (found " + std::to_string(starts) + ")");
  needScene(finishes == 1, "the scene needs exactly one object tagged Finish (found " + std::to_string(finishes) + ")");
  needScene(checkpoints == checkpointCount, "the level has " + std::to_string(checkpointCount) + " checkpoints, the scene " +
                                                std::to_string(checkpoints));
  needScene(gm != nullptr, "no GameManager in the scene");
  const game::RaceContext* race = game::RaceContext::Of(scene);
  needScene(race != nullptr, "no race context in the scene");
  for (const std::string& problem : race->CheckWiring()) needScene(false, problem);
  needScene(&race->controller() == gm, "the race context's controller is not the scene's GameManager");
  needScene(audio, "no AudioScript in the scene");
  needScene(autopilotLine, "no AutopilotRoute with a racing line");
  const Object* canvas = scene.Find(game::PoppingTextController::kCanvasName);
  needScene(canvas && canvas->GetComponent<ui::Canvas>(), "no object named 'Canvas' with a canvas");
  const Object* nitroSound = scene.Find(game::VehicleNitro::kNitroSoundName);
  needScene(nitroSound && !nitroSound->components().empty(), "no object 'nitroSoundEffects' with its sound");

  const Object& gmo = gm->object();
  for (const std::string& problem : game::CheckRaceScreen(*gm, scene)) need(false, gmo, "GameManager." + problem);
  need(static_cast<int>(gm->cars.size()) == carCount, gmo,
       "GameManager.cars holds " + std::to_string(gm->cars.size()) + " cars; the garage has " + std::to_string(carCount));
  for (const mud::ObjectRef& ref : gm->cars) {
    const Object* car = ref.Get();
    need(car != nullptr, gmo, "a GameManager.cars entry is empty");
    need(!car->activeSelf(), *car, "player cars wait inactive until the race controller picks one");
    need(car->CompareTag(tags::kPlayer), *car, "a player car is tagged Player");
    need(car->GetComponent<mud::vehicle::PlayerCar>() && car->GetComponent<mud::vehicle::DrivingInput>(), *car,
         "a player car needs its PlayerCar and DrivingInput");
    need(car->GetComponent<game::CarController>() && car->GetComponent<game::VehicleNitro>() &&
             car->GetComponent<game::PlayerTrigger>(),
         *car, "a player car needs CarController, VehicleNitro and PlayerTrigger");
    need(car->Find(game::VehicleNitro::kAfterBurner1Name) && car->Find(game::VehicleNitro::kAfterBurner2Name), *car,
         "a player car needs AfterBurner1 and AfterBurner2");
  }
}

namespace {

// What the race scene's stages hand on to one another while it is built.
struct RaceBuild {
  RaceBuild(mud::Engine& e, mud::Scene& s, SceneContext c, RaceLevelSource from)
      : engine(e), scene(s), context(std::move(c)), source(std::move(from)) {}
  mud::Engine& engine;
  mud::Scene& scene;
  SceneContext context;
  RaceLevelSource source;
  std::string file;  // the level file's name, for messages
  uint64_t levelVersion = 0;  // the fingerprint of the bytes the level was read from
  LevelData level;
  mud::vehicle::CarProfileList cars;
  LevelLayout layout;
  // The level's music, made with the layout when this run has not made it yet.
  mud::audio::ClipCache* clips = nullptr;
  float musicTempo = 0;
  std::string musicName;
  bool makeMusic = false;
  mud::audio::Pcm music;
  RaceUi ui;
  game::RaceContext* race = nullptr;
  game::GameManager* gm = nullptr;
  std::vector<race::GridSlot> grid;
  mud::vehicle::SurfaceMap surface;
  std::vector<std::shared_ptr<const mud::ai::RacingLine>> lines;
  race::GuideCars guideCars;
};

// The level file and the garage's cars; a file that breaks a rule stops the build here.
void LoadLevelAndCars(RaceBuild& b) {
  const std::string& path = b.source.path;
  b.file = path.substr(path.find_last_of('/') + 1);
  // Read once: the bytes checked are the bytes fingerprinted for the records.
  std::string text = b.source.text;
  if (text.empty()) {
    mud::FileText read = mud::ReadRegularFile(path, game::levels::kMaxLevelFileBytes);
    if (!read.ok) throw std::runtime_error(b.file + ": (file): cannot be read from " + path + " (" + read.error + ")");
    text = std::move(read.text);
  }
  b.levelVersion = game::Fingerprint(text);
  game::levels::LevelLoadResult loaded = game::levels::ParseLevel(text, b.file);
  if (!loaded.ok()) throw std::runtime_error(loaded.ErrorText());
  b.level = std::move(*loaded.level);
  b.cars = mud::vehicle::LoadCarProfiles(b.context.assetsDir + "/cars.json");
  for (const std::string& e : game::levels::CheckCars(b.level, static_cast<int>(b.cars.cars.size())))
    throw std::runtime_error(e);
  b.clips = b.engine.service<mud::audio::ClipCache>();
  b.musicTempo = 104.0f + 4.0f * static_cast<float>(b.level.number);
  b.musicName = "race music " + std::to_string(b.level.terrain.seed) + " at " + std::to_string(b.musicTempo);
  b.makeMusic = !b.clips || !b.clips->Contains(b.musicName);
}

// The ground, everything the seed implies on it (features, props, racing lines) and the music when it is
// still to make: the bulk of the CPU work, all of it pure work on the level's data, so it may run on a worker.
void LayOutLevel(RaceBuild& b) {
  game::levels::GenerateGround(b.level, b.layout);
  game::levels::PlaceTrackFeatures(b.level, b.layout);
  game::levels::ScatterProps(b.level, b.layout);
  game::levels::LayRacingLines(b.level, b.layout);
  if (b.makeMusic) b.music = game::art::MakeRaceMusic(b.level.terrain.seed, b.musicTempo);
}

void CheckLayout(const RaceBuild& b) {
  if (auto errors = game::levels::CheckLayout(b.level, b.layout); !errors.empty()) {
    std::string text;
    for (const auto& e : errors) text += e + "\n";
    throw std::runtime_error(text);
  }
}

void BuildGround(RaceBuild& b) {
  b.scene.AddSystem<mud::physics::PhysicsScene>();
  // Before any race component, each of which is made with it.
  b.race = b.scene.AddSystem<game::RaceContext>(b.scene);
  race::BuildEnvironment(b.scene, b.level);
  race::BuildTerrain(b.scene, b.level, b.layout, !b.context.headless);
}

void BuildWaterAndProps(RaceBuild& b) {
  race::BuildWater(b.scene, b.level, b.layout);
  race::BuildProps(b.scene, b.level, b.layout, !b.context.headless);
}

void BuildTrack(RaceBuild& b) {
  race::BuildTrackObjects(b.scene, b.level, b.layout);
  Object* confetti = b.scene.CreateObject("FinishConfetti", b.scene.Find("Finish"));
  confetti->transform().localPosition = glm::vec3(0.0f, 6.0f, 0.0f);
  auto* fx = confetti->AddComponent<mud::view::ParticleEmitter>(mud::ConfettiSettings());
  fx->emitting = false;
  confetti->AddComponent<game::FinishConfetti>(*b.race);
  game::RegisterNoticePrefabs(b.engine);
}

// The race screen, the controller with the level's timing, and what it switches: the keys, the mode line.
void BuildRaceController(RaceBuild& b) {
  // The help the player asked for, kept for the whole race: the HUD's mark, the car's assists, the records.
  b.race->assists = game::RaceAssists::Stored(b.engine);
  b.ui = BuildRaceUi(b.scene, *b.race, b.level, b.source.badge);
  // An assisted run is set against the assisted board's best, and the result card says so.
  if (b.race->assists.AnyDriving()) TextOn(b.scene.Find("BestTimeLabel"))->text = "ASSISTED BEST";
  race::BuildGuideWidgets(b.scene, BackToTrackKeyName(b.engine));
  // The top-right corner kept clear of the banner's own-sized room at every UI size.
  Object* hud = b.scene.Find("gamePanel");
  auto* arrange = hud->AddComponent<game::HudArrange>();
  arrange->hud = hud;
  arrange->map = b.scene.Find("minimap");
  arrange->pause = b.scene.Find("gamePanel/PauseButton");
  arrange->reset = b.scene.Find("gamePanel/ResetButton");
  arrange->bannerDown = kTopRightBannerClearance;
  arrange->bannerLeft = kTopRightBannerWidthClearance;
  // The pause panel's settings switch the race's on-screen control sets as the scene's own settings do.
  if (auto* scheme = b.scene.Find("pausePanel/settingsPanel/settingsCard")->GetComponent<game::ControlSettingsScript>()) {
    scheme->steeringConttols = b.ui.steeringConttols;
    scheme->touchScreenControls = b.ui.touchScreenControls;
  }
  AddSceneSettings(b.scene, b.ui.steeringConttols, b.ui.touchScreenControls);  // the stored scheme and quality, at the start
  b.scene.CreateObject("AudioScript")->AddComponent<game::AudioScript>()->captions = b.ui.captions;
  b.gm = b.scene.CreateObject("GameManager")->AddComponent<game::GameManager>(*b.race);
  game::GameManager* gm = b.gm;
  b.race->controllerRef = gm;
  for (Object* button : b.ui.controllerButtons) ui::BindOperation(button, *gm);
  // The store page comes from the game's links file, so a packager can point it elsewhere.
  ui::BindOperation(b.ui.rateButton, *gm, {}, game::LoadGameLinks(b.context.assetsDir).rateUs);
  game::AddRaceKeys(b.scene, *b.race);  // Escape / pad Start pause and resume, as the HUD buttons do
  // A toggled nitro or handbrake left on in the last race starts this one off.
  if (auto* touch = mud::touch::TouchControls::Of(b.engine))
    for (std::string_view key : {mud::touch::key::kNitro, mud::touch::key::kHandbrake}) touch->ReleaseLatch(key);
  const game::levels::Timing& timing = b.level.timing;
  gm->gameStartTime = timing.gameStartTime;
  gm->levelTime = timing.levelTime;
  gm->levelFailedTime = timing.levelFailedTime;
  gm->levelCompleteTime = timing.levelCompleteTime;
  gm->customLevelId = b.source.customId;
  // A player's own level has no next one: the completed panel keeps RESTART and HOME.
  if (!b.source.customId.empty()) b.scene.Find("levelCompletePanel/Panel/NextButton")->SetActive(false);
  auto* mode = b.scene.Find("startPanel")->AddComponent<game::ModeLine>(*b.race);
  mode->text = b.ui.modeText;
  mode->opponents = static_cast<int>(b.level.opponents.size());
  mode->levelTime = timing.levelTime;
}

// Music and the nitro's roar: looping sounds switched by the controller and the nitro.
void BuildRaceSounds(RaceBuild& b) {
  mud::audio::ClipCache* clips = b.clips;
  Object* musicObject = b.scene.CreateObject("backGroundMusic");
  auto* loop = musicObject->AddComponent<game::art::LoopingSound>();
  // Made once per run and level: a restart or a return to the level reuses the clip.
  if (clips)
    loop->sharedClip = clips->Get(b.musicName, [&b] {
      return b.music.samples.empty() ? game::art::MakeRaceMusic(b.level.terrain.seed, b.musicTempo) : std::move(b.music);
    });
  else
    loop->pcm = std::make_shared<const mud::audio::Pcm>(std::move(b.music));
  loop->mix = mud::audio::Mix::Music;
  loop->gain = 0.35f;
  musicObject->SetActive(false);
  Object* nitro = b.scene.CreateObject(std::string(game::VehicleNitro::kNitroSoundName));
  auto* roar = nitro->AddComponent<game::art::LoopingSound>();
  if (clips)
    roar->sharedClip = clips->Get("nitro loop", game::art::MakeNitroLoop);
  else
    roar->pcm = std::make_shared<const mud::audio::Pcm>(game::art::MakeNitroLoop());
  roar->gain = 0.5f;
  roar->SetEnabled(false);
}

// How far the start camera's line of sight to the pole keeps from a start gate pillar's centre: half the
// pillar and half a car's width.
constexpr float kStartSightClearM = 0.5f * game::art::kArchPillarM + 1.0f;

// A sweep past the grid, then the chase camera from 3.5 s.
void BuildCameras(RaceBuild& b) {
  b.grid = race::StartGrid(b.level, b.layout, static_cast<int>(b.level.opponents.size()) + 1);
  const race::GridSlot& pole = b.grid[0];
  const glm::vec2 f = game::levels::ForwardFromHeading(pole.headingDeg);
  const glm::vec3 fwd(f.x, 0, f.y);
  // From ahead of the grid, looking back at the cars past the start arch, round to behind the cars looking
  // up the track: the player sees the field, then the way ahead.
  const glm::vec3 poleM = pole.groundM + glm::vec3(0, 0.8f, 0);
  const glm::vec3 arch = poleM + fwd * b.level.startGateAheadM + glm::vec3(0, 2.0f, 0);
  Object* startCam = b.scene.CreateObject("StartCamera");
  startCam->AddComponent<mud::view::Camera>()->depth = 0;
  auto* drift = startCam->AddComponent<game::art::StartCameraDrift>();
  drift->centerM = poleM;
  drift->gridHeadingDeg = pole.headingDeg;
  drift->lookAtM = poleM - fwd * 4.0f;
  drift->lookAtEndM = arch + fwd * 20.0f;
  drift->seconds = static_cast<float>(game::GameManager::kVehicleCameraDelaySeconds);
  // A bend just past the grid can put a pillar of the start gate right between the camera and the cars.
  drift->KeepCenterInSightPast(race::StartGatePillarsM(b.level, b.layout), kStartSightClearM);
  startCam->transform().localPosition = drift->PositionAt(0.0f);

  Object* cam = b.scene.CreateObject("cam");
  cam->transform().localPosition = pole.groundM - fwd * 7.0f + glm::vec3(0, 3.0f, 0);
  cam->transform().localRotation = race::YawQuat(pole.headingDeg);
  cam->AddComponent<mud::view::Camera>()->depth = 10;
  cam->AddComponent<mud::vehicle::FollowCamera>();
  game::ConnectFollowCamera(*b.gm);
}

// The garage's cars, one per car in garage order, waiting inactive at the pole.
void BuildPlayerCars(RaceBuild& b) {
  mud::Scene& scene = b.scene;
  const race::GridSlot& pole = b.grid[0];
  // Dust and spray only look: headless races leave them out.
  const bool drawn = !b.context.headless;
  ui::Text* playerLabel = CarLabel(*b.race, b.ui.labels, "playerName", nullptr, true);
  mud::Ref<game::GameManager> gmRef(b.gm);
  b.surface = race::TrackSurfaceMap(b.level, b.layout);
  for (size_t i = 0; i < b.cars.cars.size(); ++i) {
    const mud::vehicle::CarProfile& profile = b.cars.cars[i];
    Object* car = scene.CreateObject("Car" + std::to_string(i + 1));
    car->SetTag(std::string(game::tags::kPlayer));
    car->transform().localPosition = pole.groundM + glm::vec3(0, RideHeight(profile) + 0.05f, 0);
    car->transform().localRotation = race::YawQuat(pole.headingDeg);
    auto* pc = car->AddComponent<mud::vehicle::PlayerCar>();
    pc->profile = profile;
    pc->surface = b.surface;
    auto* input = car->AddComponent<mud::vehicle::DrivingInput>();
    input->overrideActive = [gmRef] {
      const game::GameManager* g = gmRef.Get();
      return g && g->isLevelCompleted;
    };
    car->AddComponent<mud::vehicle::EngineSound>();
    car->AddComponent<game::CarController>();
    auto* nitro = car->AddComponent<game::VehicleNitro>();
    nitro->value = profile.nitroForceN / std::max(profile.massKg, 1.0f);
    nitro->maxVelocity = profile.topSpeedKmh / 3.6f * 1.1f;
    car->AddComponent<game::PlayerTrigger>();
    car->AddComponent<game::PlayerCarInfo>()->playerName = playerLabel;
    const std::array<Object*, 4> wheels = DressCar(scene, car, profile, LookOf(profile));
    for (int w = 0; w < 4; ++w) pc->wheelObjects[w] = wheels[w];
    for (int k = 1; k <= 2; ++k) {
      Object* flame = scene.CreateObject(std::string(k == 1 ? game::VehicleNitro::kAfterBurner1Name : game::VehicleNitro::kAfterBurner2Name), car);
      flame->transform().localPosition = glm::vec3((k == 1 ? -0.35f : 0.35f) * profile.body.widthM * 0.5f, -0.1f, profile.body.lengthM * 0.5f + 0.15f);
      flame->AddComponent<mud::view::ParticleEmitter>(mud::NitroFlameSettings());
    }
    if (drawn) AddWheelSpray(scene, car, profile, b.level, b.layout);
    car->SetActive(false);
    b.gm->cars.push_back(car);
    b.guideCars.playerCars.push_back(car);
    b.guideCars.carVersions.push_back(mud::vehicle::DrivingFingerprint(profile));
  }
}

// Rival k's driver draws from this seed + k.
uint64_t RivalSeed(const RaceBuild& b) {
  return b.context.rivalSeed.value_or(static_cast<uint64_t>(b.level.number) * 100u);
}

// The rivals on their racing lines, shown in multiplayer only.
void BuildOpponents(RaceBuild& b) {
  mud::Scene& scene = b.scene;
  const LevelData& level = b.level;
  for (size_t i = 0; i < b.layout.racingLines.size(); ++i) b.lines.push_back(MakeLine(level, b.layout, i));
  Object* multi = scene.CreateObject("multiPlayerModeObjects");
  auto* names = multi->AddComponent<game::AICarsInfo>();
  names->names = level.driverNames;
  // Each rival in its own paint, none in the colours of the car the player chose.
  const std::vector<game::PaintScheme> paints =
      game::RivalColours::For(PlayerPaint(b.engine, b.cars), static_cast<int>(level.opponents.size()));
  for (size_t k = 0; k < level.opponents.size(); ++k) {
    const game::levels::Opponent& op = level.opponents[k];
    mud::vehicle::CarProfile profile = b.cars.cars[static_cast<size_t>(op.car)];
    profile.colours.body = paints[k].body;
    profile.colours.accent = paints[k].accent;
    const race::GridSlot& slot = b.grid[k + 1];
    Object* car = scene.CreateObject("Opponent" + std::to_string(k + 1), multi);
    car->SetTag(std::string(game::tags::kOpponent));
    car->transform().localPosition = slot.groundM + glm::vec3(0, RideHeight(profile) + 0.05f, 0);
    car->transform().localRotation = race::YawQuat(slot.headingDeg);
    auto* driver = car->AddComponent<mud::ai::OpponentCar>();
    driver->profile = profile;
    driver->surface = b.surface;
    driver->racingLine = b.lines[static_cast<size_t>(op.line)];
    driver->skill = op.skill;
    driver->pace = mud::ai::RivalPace::ForDifficulty(b.race->assists.difficulty);
    driver->seed = RivalSeed(b) + k;
    car->AddComponent<game::AICarController>();
    car->AddComponent<game::PlayerTrigger>();
    const std::array<Object*, 4> wheels = DressCar(scene, car, profile, LookOf(profile));
    if (!b.context.headless) {
      AddWheelSpray(scene, car, profile, level, b.layout);
      auto* turning = car->AddComponent<game::art::OpponentWheels>();
      for (Object* w : wheels) turning->wheels.push_back(w);
    }
    names->aiCarPlayersNameText.push_back(CarLabel(*b.race, b.ui.labels, "OpponentName" + std::to_string(k + 1), car));
    names->symbols.emplace_back(game::RivalSymbol(static_cast<int>(k)));
    b.guideCars.opponents.push_back(car);
    b.guideCars.opponentColours.push_back(profile.colours.body);
  }
  multi->SetActive(false);
}

// What follows the track for the player: the place in the field, the autopilot's line, the map, the
// next-gate marker, the ghost.
void BuildGuides(RaceBuild& b) {
  mud::Scene& scene = b.scene;
  auto* route = scene.CreateObject("AutopilotRoute")->AddComponent<mud::vehicle::AutopilotRoute>();
  route->line = b.lines.front();
  // The player's driving assists plan on the autopilot's own line, at its skill.
  const game::RaceAssists& help = b.race->assists;
  for (Object* car : b.guideCars.playerCars) {
    auto* input = car->GetComponent<mud::vehicle::DrivingInput>();
    input->assists = {help.steering, help.brake, help.autoThrottle};
    input->assistLine = route->line;
    input->assistSkill = route->skill;
  }
  b.guideCars.dressGhost = [&scene, profiles = b.cars.cars](Object& body, int carNumber) {
    if (carNumber < 1 || carNumber > static_cast<int>(profiles.size())) return;
    DressGhost(scene, body, profiles[static_cast<size_t>(carNumber - 1)]);
  };
  game::RaceContext& race = *b.race;
  race.guide = race::MakeTrackGuide(b.level, b.layout);
  race::BuildRaceGuides(scene, race, b.level, b.guideCars, b.levelVersion,
                        race::LevelRunLimits(b.level, b.layout));

  // The order of the field, for the HUD's place and the results, after the race progress it reads.
  Object* guides = scene.Find("RaceGuides");
  auto* standings = guides->AddComponent<game::RaceStandings>(race);
  race.standingsRef = standings;
  for (size_t k = 0; k < b.guideCars.opponents.size(); ++k)
    standings->nameTags.push_back(TextOn(scene.Find("OpponentName" + std::to_string(k + 1))));
  auto* pos = scene.Find("gamePanel")->AddComponent<game::RacePositionText>(race);
  pos->text = b.ui.positionText;
  auto* summary = guides->AddComponent<game::RaceSummary>(race);
  summary->completed = b.ui.completedSheet;
  summary->failed = b.ui.failedSheet;
  summary->levelNumber = b.level.number;
  summary->levelName = b.level.name;
  if (b.source.builtInNumber == 0) summary->levelBadge = b.source.badge;
}

// Every race-screen field is the object named after it; then the whole scene is checked.
void WireAndCheck(RaceBuild& b) {
  game::WireRaceScreen(*b.gm, b.scene);
  CheckRaceScene(b.scene, b.file, static_cast<int>(b.cars.cars.size()), static_cast<int>(b.level.checkpoints.size()));
  mud::Log::Line("Built " + b.source.sceneName + " from " + b.file + ": " +
                 std::to_string(b.layout.props.size()) + " props, " + std::to_string(b.level.opponents.size()) + " opponents");
}

}  // namespace

RaceLevelSource BuiltInLevelSource(const SceneContext& context, int levelNumber) {
  RaceLevelSource s;
  s.sceneName = game::scene_names::LevelSceneName(levelNumber);
  s.path = game::levels::LevelFilePath(context.assetsDir, levelNumber);
  s.builtInNumber = levelNumber;
  s.badge = "LEVEL " + std::to_string(levelNumber);
  return s;
}

RaceLevelSource CustomLevelSource(const SceneContext& context, const std::string& id) {
  RaceLevelSource s;
  s.sceneName = game::scene_names::CustomSceneName(id);
  s.path = game::levels::CustomLevelPath(context.customLevelsDir, id);
  s.customId = id;
  s.badge = "CUSTOM";
  return s;
}

mud::BuildSteps BuildRaceScene(mud::Engine& engine, mud::Scene& scene, SceneContext context, int levelNumber) {
  RaceLevelSource source = BuiltInLevelSource(context, levelNumber);
  return BuildRaceScene(engine, scene, std::move(context), std::move(source));
}

int AddRaceScene(mud::Engine& engine, const SceneContext& context, RaceLevelSource source) {
  const std::string name = source.sceneName;
  return engine.AddScene(name, [context, source = std::move(source)](mud::Engine& e, mud::Scene& s) {
    return BuildRaceScene(e, s, context, source);
  });
}

mud::BuildSteps BuildRaceScene(mud::Engine& engine, mud::Scene& scene, SceneContext context, RaceLevelSource source) {
  RaceBuild b(engine, scene, std::move(context), std::move(source));
  LoadLevelAndCars(b);
  co_yield 0.05f;
  {
    // A worker lays the level out while the loading screen keeps drawing. Headless runs wait in place
    // instead, so every load takes the same frames and a seeded run stays the same.
    auto work = std::async(std::launch::async, [&b] { LayOutLevel(b); });
    float shown = 0.05f;
    while (!b.context.headless && work.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      co_yield shown = std::min(shown + 0.02f, 0.38f);
    work.get();
  }
  CheckLayout(b);
  co_yield 0.4f;
  BuildGround(b);
  co_yield 0.6f;
  BuildWaterAndProps(b);
  co_yield 0.72f;
  BuildTrack(b);
  co_yield 0.8f;
  BuildRaceController(b);
  BuildRaceSounds(b);
  BuildCameras(b);
  co_yield 0.84f;
  BuildPlayerCars(b);
  co_yield 0.88f;
  BuildOpponents(b);
  BuildGuides(b);
  race::AddReplays(b.scene, b.context, b.source, b.level.name, b.levelVersion, b.guideCars.carVersions, RivalSeed(b));
  co_yield 0.95f;
  WireAndCheck(b);
  co_yield 1.0f;
}

void RegisterRaceScenes(mud::Engine& engine, const SceneContext& context) {
  for (int n = 1; n <= game::scene_names::kNumberOfLevels; ++n) {
    AddRaceScene(engine, context, BuiltInLevelSource(context, n));
    // The level's badge, for widgets that show which level is being loaded.
    const std::string assets = context.assetsDir;
    engine.RegisterResource("Prefab/Level" + std::to_string(n), [assets, n](mud::Scene& scene, Object* parent) -> Object* {
      const auto loaded = game::levels::LoadLevelFile(game::levels::LevelFilePath(assets, n));
      if (!loaded.ok()) {
        mud::Log::Line("Prefab/Level" + std::to_string(n) + ": " + loaded.ErrorText());
        return nullptr;
      }
      Object* badge = race::BuildLevelBadge(scene, parent, *loaded.level);
      // In a race scene the model stands beside the finish line, facing the way the cars come in.
      if (const Object* finish = scene.Find("Finish"); finish && badge && !parent) {
        badge->transform().localPosition = finish->transform().TransformPoint({14.0f, 0.0f, 4.0f});
        badge->transform().localRotation = finish->transform().WorldRotation();
      }
      return badge;
    });
  }
  game::RegisterNoticePrefabs(engine);
  RegisterPlayerLevelScenes(engine, context);
}

RaceLevelSource DailyLevelSource(const SceneContext& context, game::levels::LocalDate date) {
  RaceLevelSource s;
  s.sceneName = std::string(game::scene_names::kDaily);
  s.path = game::levels::CustomLevelPath(context.dailyDir, game::levels::DateText(date));
  s.customId = game::levels::DailyLevelId(date);
  s.badge = "DAILY";
  return s;
}

void RegisterPlayerLevelScenes(mud::Engine& engine, const SceneContext& context) {
  if (!context.dailyDir.empty()) {
    // Today's track, whichever day it is when the scene is built.
    engine.AddScene(std::string(game::scene_names::kDaily), [context](mud::Engine& e, mud::Scene& s) {
      return BuildRaceScene(e, s, context, DailyLevelSource(context, game::levels::Today()));
    });
  }
  if (context.customLevelsDir.empty()) return;
  // "Custom NAME" for every file the folder holds when the name is first asked for, added or not since the
  // game started; a name that is not a file there is no scene.
  engine.SetSceneResolver([context](std::string_view name) -> mud::SceneBuilder {
    const std::string_view prefix = game::scene_names::kCustomPrefix;
    if (!name.starts_with(prefix)) return {};
    const std::string id(name.substr(prefix.size()));
    std::error_code ec;
    if (!game::levels::IsCustomLevelId(id) ||
        !std::filesystem::is_regular_file(game::levels::CustomLevelPath(context.customLevelsDir, id), ec))
      return {};
    return [context, source = CustomLevelSource(context, id)](mud::Engine& e, mud::Scene& s) {
      return BuildRaceScene(e, s, context, source);
    };
  });
}

}  // namespace scenes
