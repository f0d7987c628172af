#include "scenes/race_guides.h"

#include <fstream>
#include <iterator>

#include "engine/core/assert.h"
#include "engine/render/meshgen.h"
#include "engine/render/particles.h"
#include "engine/ui/ui_builder.h"
#include "engine/view/mesh_renderer.h"
#include "game/race/auto_recover.h"
#include "game/race/back_to_track.h"
#include "game/race/best_run.h"
#include "game/race/game_manager.h"
#include "game/race/ghost_car.h"
#include "game/race/marker_look.h"
#include "game/race/minimap.h"
#include "game/race/race_markers.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "game/race/track_guide.h"
#include "game/vehicles/contact_feedback.h"
#include "scenes/banner_room.h"
#include "scenes/controls_panel.h"
#include "scenes/home_parts.h"
#include "game/vehicles/race_keys.h"
#include "scenes/settings_panel.h"

namespace scenes::race {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

using ui::ButtonOn;

ui::TextOptions Aligned(ui::TextAlign align, bool bold = false) {
  ui::TextOptions o;
  o.align = align;
  o.bold = bold;
  return o;
}

// The HUD's readouts in the top-left corner, under the level's name: the race time large, the gates passed
// beneath it. Top-left is sky or far hills in every view, never the cars.
void BuildHudReadouts(Object* hud, const std::string& backToTrackKey) {
  const ui::Theme& theme = ui::DefaultTheme();
  ui::TextOptions time = Aligned(ui::TextAlign::Left, true);
  time.outlineWidth = 2;
  ui::CreateText(hud, "raceTimeText", "0:00.00", 60, Placement::At(anchor::TopLeft, {48, 84}, {380, 70}), time);
  ui::TextOptions gates = Aligned(ui::TextAlign::Left, true);
  gates.outlineWidth = 2;
  ui::CreateText(hud, "gateCountText", "", theme.smallFontSize + 4, Placement::At(anchor::TopLeft, {50, 156}, {380, 44}),
                 gates);

  // The map in the top-right corner under the house-ad banner's room, on a dark card so the track line
  // reads over any sky; nearly opaque, so trees and gates behind it do not read as part of the map.
  Object* map = ui::CreatePanel(hud, "minimap", Placement::At(anchor::TopRight, {-40, kTopRightBannerClearance}, {300, 300}),
                                {0.04f, 0.05f, 0.07f, kHudCardOpacity});
  ui::ImageOn(map)->raycastTarget = false;
  map->AddComponent<ui::VectorGraphic>();

  Object* sign = ui::CreatePanel(hud, "offTrackSign", Placement::At(anchor::Top, {0, 168}, {960, 76}), theme.danger);
  ui::ImageOn(sign)->raycastTarget = false;
  std::string hint = "OFF TRACK";
  if (!backToTrackKey.empty()) {
    std::string key = backToTrackKey;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    hint += "  -  " + key + ": BACK TO TRACK";
  }
  ui::CreateText(sign, "OffTrackText", hint, theme.bodyFontSize, Placement::Fill(), Aligned(ui::TextAlign::Center, true));
  sign->SetActive(false);
}

// A screen over the pause panel, inside it so that the pause panel hiding hides it too: a dimmed layer
// holding a card, closed by its own button (the race keys close it on the back key, one at a time).
Object* PauseScreen(Object* pausePanel, const std::string& name) {
  Object* overlay = ui::CreateRect(pausePanel, name, Placement::Fill());
  auto* dim = overlay->AddComponent<ui::Image>();
  dim->color = ui::DefaultTheme().backdrop;
  overlay->SetActive(false);
  return overlay;
}

std::function<void()> Shows(Object* o, bool shown) {
  return [ref = mud::ObjectRef(o), shown] {
    if (Object* x = ref.Get()) x->SetActive(shown);
  };
}

// Beside the way on: back to the track next to RESUME; Settings and the Controls screen on the row under
// the leave buttons, so the camera, the sound levels or a key can change without leaving the race.
void BuildPauseExtras(Object* pausePanel) {
  Object* card = ui::PartOf(pausePanel, "Panel");
  // Bound once its component exists (BuildRaceGuides).
  Object* backToTrack = ui::CreateButton(card, "BackToTrackButton", "BACK TO TRACK",
                                         Placement::At(anchor::Bottom, {170, -460}, {300, 96}), ui::ButtonStyle::Secondary);
  Object* settings = ui::CreateButton(card, "SettingsButton", "SETTINGS", Placement::At(anchor::Bottom, {-170, -200}, {300, 96}),
                                      ui::ButtonStyle::Secondary);
  Object* controls = ui::CreateButton(card, "ControlsButton", "CONTROLS", Placement::At(anchor::Bottom, {170, -200}, {300, 96}),
                                      ui::ButtonStyle::Secondary);
  // The longest label sets the size, so the three read alike.
  for (Object* b : {backToTrack, settings, controls}) ui::LabelOf(b)->fontSize = 30.0f;

  Object* controlsScreen = PauseScreen(pausePanel, "controlsPanel");
  ControlsPanelOptions controlsOptions;
  controlsOptions.closeHandlerName = "controlsPanel.Hide";
  controlsOptions.onClose = Shows(controlsScreen, false);
  Object* controlsCard = BuildControlsPanel(controlsScreen, controlsOptions);
  ButtonOn(controls)->Bind("controlsPanel.Show", Shows(controlsScreen, true));
  // Keys and pad land in the screen that opens and come back to its button.
  home::AddFocus(controlsScreen, controlsCard->Find("ControlsCloseButton"), controls);

  Object* settingsScreen = PauseScreen(pausePanel, "settingsPanel");
  SettingsPanelOptions settingsOptions;
  settingsOptions.closeHandlerName = "settingsPanel.Hide";
  settingsOptions.onClose = Shows(settingsScreen, false);
  const SettingsPanel panel = BuildSettingsPanel(settingsScreen, settingsOptions);
  ButtonOn(settings)->Bind("settingsPanel.Show", Shows(settingsScreen, true));
  home::AddFocus(settingsScreen, panel.card->Find("SettingsCloseButton"), settings);
}

// A glowing arrow pointing down at the gate, drawn self-lit so it reads through haze and dusk, in the
// markers' colours (high contrast: yellow faces edged in black).
std::shared_ptr<const mud::MeshData> GateMarkerMesh(const game::MarkerPalette& colours) {
  mud::MeshData m;
  const glm::vec4 glow = mud::Glow(colours.arrowBody);
  // A dark rim is matte: self-lit black would feed nothing to the glow.
  const glm::vec4 rim = glm::length(colours.arrowRim) < 0.2f ? mud::Matte(colours.arrowRim) : mud::Glow(colours.arrowRim);
  const float head = 1.1f, shaft = 0.32f;
  const glm::vec3 tip(0.0f, 0.0f, 0.0f);
  const glm::vec3 inside(0.0f, 0.8f, 0.0f);
  const glm::vec3 base[4] = {{-head, 1.5f, -head}, {head, 1.5f, -head}, {head, 1.5f, head}, {-head, 1.5f, head}};
  for (int i = 0; i < 4; ++i) m.AddFacet(tip, base[i], base[(i + 1) % 4], i % 2 ? glow : rim, inside);
  m.AddFacetQuad(base[0], base[1], base[2], base[3], glow, inside);
  m.Append(mud::BuildBox({shaft * 2.0f, 1.6f, shaft * 2.0f}, glow), glm::translate(glm::mat4(1.0f), glm::vec3(0, 2.3f, 0)));
  return std::make_shared<const mud::MeshData>(std::move(m));
}

mud::ParticleEmitterSettings SparkSettings() {
  mud::ParticleEmitterSettings s;
  s.blend = mud::ParticleBlend::Additive;
  s.shape = mud::ParticleShape::Square;
  s.ratePerSecond = 0.0f;  // bursts only
  s.lifetimeSeconds = 0.45f;
  s.lifetimeJitter = 0.4f;
  s.velocityMps = {0.0f, 3.5f, 0.0f};
  s.velocitySpreadMps = {5.0f, 2.5f, 5.0f};
  s.accelerationMps2 = {0.0f, -14.0f, 0.0f};
  s.startSizeM = 0.12f;
  s.endSizeM = 0.04f;
  s.colorOverLife = {{0.0f, {1.0f, 0.95f, 0.7f, 1.0f}}, {0.4f, {1.0f, 0.6f, 0.15f, 0.9f}}, {1.0f, {0.8f, 0.2f, 0.05f, 0.0f}}};
  s.maxParticles = 64;
  return s;
}

mud::ParticleEmitterSettings KnockDustSettings(glm::vec3 colour) {
  mud::ParticleEmitterSettings s = mud::DustSettings(colour);
  s.ratePerSecond = 0.0f;
  s.velocityMps = {0.0f, 1.6f, 0.0f};
  s.velocitySpreadMps = {2.0f, 1.0f, 2.0f};
  s.lifetimeSeconds = 0.9f;
  s.startSizeM = 0.5f;
  s.endSizeM = 1.6f;
  s.maxParticles = 48;
  return s;
}

}  // namespace

void BuildGuideWidgets(mud::Scene& scene, const std::string& backToTrackKey) {
  // The race screen's panels are made by the stage before this one.
  Object* hud = scene.Find("gamePanel");
  Object* pause = scene.Find("pausePanel");
  MUD_ASSERT(hud && pause, "the race screen is built before its guide widgets");
  BuildHudReadouts(hud, backToTrackKey);
  BuildPauseExtras(pause);
}

std::shared_ptr<const game::TrackGuide> MakeTrackGuide(const game::levels::LevelData& level,
                                                       const game::levels::LevelLayout& layout) {
  std::vector<game::TrackGate> gates;
  for (const game::levels::Checkpoint& cp : level.checkpoints)
    gates.push_back({cp.place.atM, cp.place.positionM, cp.place.headingDeg, cp.widthM, false});
  gates.push_back({level.finish.atM, level.finish.positionM, level.finish.headingDeg, level.finishWidthM, true});
  std::vector<game::TrackSpan> keepClear;
  for (const game::levels::StuntRamp& r : level.ramps)
    keepClear.push_back({r.place.atM - 3.0f, r.place.atM + r.lengthM + r.zoneLengthM});
  for (const game::levels::Feature& f : level.terrain.features)
    if (f.kind == game::levels::FeatureKind::Ford) keepClear.push_back({f.atM - f.radiusM - 4.0f, f.atM + f.radiusM + 4.0f});
  return std::make_shared<const game::TrackGuide>(layout.route, layout.roadHeightM, level.terrain.track.widthM,
                                                  level.start.atM, std::move(gates), std::move(keepClear));
}

game::RunLimits LevelRunLimits(const game::levels::LevelData& level, const game::levels::LevelLayout& layout) {
  // Past the rim a car is in a failure zone within moments; a jump tops out far below these margins.
  constexpr float kBeyondEdgeM = 100.0f, kBelowGroundM = 100.0f, kAboveGroundM = 400.0f;
  game::RunLimits limits;
  const glm::vec2 origin = level.terrain.OriginM();
  const float size = level.terrain.SizeM();
  limits.minM = {origin.x - kBeyondEdgeM, layout.terrain.MinHeight() - kBelowGroundM, origin.y - kBeyondEdgeM};
  limits.maxM = {origin.x + size + kBeyondEdgeM, layout.terrain.MaxHeight() + kAboveGroundM, origin.y + size + kBeyondEdgeM};
  double seconds = level.timing.levelTime;
  for (const game::levels::Checkpoint& c : level.checkpoints) seconds += std::max(0.0f, c.timeToAdd);
  // A second over, for the step the finish is counted in.
  limits.maxTimeMs = static_cast<int>(std::min<double>(game::kMaxRunTimeMs, std::ceil(seconds * 1000.0) + 1000.0));
  return limits;
}

void BuildRaceGuides(mud::Scene& scene, game::RaceContext& race, const game::levels::LevelData& level,
                     const GuideCars& cars, uint64_t levelVersion, const game::RunLimits& limits) {
  // --- the next gate's marker, moved by the race progress
  Object* marker = scene.CreateObject("nextGateMarker");
  auto* arrow = marker->AddComponent<mud::view::MeshRenderer>();
  arrow->mesh = GateMarkerMesh(game::StandardMarkers());
  arrow->castsShadow = false;
  auto* look = marker->AddComponent<game::MarkerLook>();
  look->standard = arrow->mesh;
  look->highContrast = GateMarkerMesh(game::HighContrastMarkers());

  // --- the guides: where the player is, the run and its record, back to the track
  Object* guides = scene.CreateObject("RaceGuides");
  auto* progress = guides->AddComponent<game::RaceProgress>(race);
  race.progressRef = progress;
  for (Object* o : cars.opponents) progress->rivals.push_back(o);
  for (size_t i = 0; i < level.checkpoints.size(); ++i)
    progress->gateObjects.push_back(scene.Find("CheckPoint" + std::to_string(i + 1)));
  progress->gateObjects.push_back(scene.Find("Finish"));
  auto* run = guides->AddComponent<game::PlayerRun>(race);
  race.runRef = run;
  run->levelVersion = levelVersion;
  run->limits = limits;
  run->carVersions = cars.carVersions;
  auto* back = guides->AddComponent<game::BackToTrack>(race);
  for (Object* o : cars.opponents) back->others.push_back(o);
  // The race keys and the pause panel's button are made by the stages before this one.
  Object* keys = scene.Find("RaceKeys");
  MUD_ASSERT(keys && keys->GetComponent<game::RaceKeys>(), "the race keys are added before the guides");
  keys->GetComponent<game::RaceKeys>()->backToTrack = back;
  for (const char* screen : {"pausePanel/settingsPanel", "pausePanel/controlsPanel"})
    keys->GetComponent<game::RaceKeys>()->pauseScreens.emplace_back(scene.Find(screen));
  ui::BindOperation(scene.Find("pausePanel/Panel/BackToTrackButton"), *back);
  if (race.assists.autoRecover) guides->AddComponent<game::AutoRecover>(race)->backToTrack = back;

  // --- the time-trial ghost: a body that the ghost's driver dresses as the recorded car
  Object* driver = scene.CreateObject("GhostDriver");
  Object* ghostBody = scene.CreateObject("ghostCar", driver);
  ghostBody->SetActive(false);
  auto* ghost = driver->AddComponent<game::GhostCar>(race);
  ghost->dress = cars.dressGhost;

  // --- the map
  {
    Object* map = scene.Find("minimap");
    MUD_ASSERT(map, "the HUD with its map is built before the guides");
    auto* m = map->AddComponent<game::Minimap>(race);
    for (size_t i = 0; i < cars.opponents.size(); ++i)
      m->others.push_back({cars.opponents[i], glm::vec4(i < cars.opponentColours.size() ? cars.opponentColours[i] : glm::vec3(1.0f), 1.0f),
                           static_cast<int>(i)});
    m->others.push_back({ghostBody, glm::vec4(cars.ghostColour, 0.8f), -1});
  }

  // --- knocks: one spark and one dust emitter shared by the player's cars (only one drives)
  Object* sparks = scene.CreateObject("KnockSparks");
  sparks->AddComponent<mud::view::ParticleEmitter>(SparkSettings())->emitting = false;
  Object* dust = scene.CreateObject("KnockDust");
  dust->AddComponent<mud::view::ParticleEmitter>(KnockDustSettings(level.theme.trackColor * 1.2f))->emitting = false;
  Object* chase = scene.Find("cam");
  MUD_ASSERT(chase, "the chase camera is made before the guides");
  for (Object* car : cars.playerCars) {
    auto* knock = car->AddComponent<game::ContactFeedback>();
    knock->sparks = sparks;
    knock->dust = dust;
    knock->camera = chase;
  }
}

uint64_t FileFingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return game::Fingerprint(bytes);
}

}  // namespace scenes::race
