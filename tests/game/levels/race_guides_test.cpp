// The race's guides and records in the real race scenes: a completed run's time shows on the result panel
// and becomes the best; the time-trial ghost replays that run within a few centimetres of where the car
// really was, all the way to the finish; back-to-track puts a car lost off the track on the centre line,
// facing along it, at rest; the window losing focus pauses exactly where the pause key would, but asks for
// no ad; the HUD keeps clear of the cars at 16:9 and 21:9; the name tags hide behind the result panel; the
// place in the field counts gates before distance; the result cards say how the race went, laid out to
// fit what they show; and each sound that tells something shows its caption where the race makes it.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "engine/bodies/colliders.h"
#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"
#include "engine/view/mesh_renderer.h"
#include "game/levels/route.h"
#include "game/race/auto_recover.h"
#include "game/race/back_to_track.h"
#include "game/race/best_run.h"
#include "game/race/game_manager.h"
#include "game/services/ads_plugin_script.h"
#include "game/race/ghost_car.h"
#include "game/race/minimap.h"
#include "game/race/race_markers.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "game/race/race_records.h"
#include "game/race/race_standings.h"
#include "game/race/track_guide.h"
#include "game/keys/store_keys.h"
#include "packages/ads/ad_client.h"
#include "packages/ads/fake_ad_client.h"
#include "packages/ads/house_ad_overlay.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/touchcontrols/on_screen_controls.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/autopilot.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"
#include "game/settings/audio_script.h"
#include "game/settings/captions.h"
#include "game/settings/settings_keys.h"
#include "game/vehicles/race_keys.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kPi = 3.14159265358979f;

// The services a race reaches, as the app provides them: silent sound, a store in memory, input, the touch
// controls and the UI system (ticked each frame as the app does).
class RaceGuides : public testing::Test, protected mud::test::RaceServices {
protected:
  void SetUp() override {
    ProvideTo(engine);
    engine.SetService<mud::input::InputState>(&input);
    engine.SetService<mud::touch::TouchControls>(&touch);
    engine.SetService<mud::ui::UiSystem>(&ui);
    // The game's own faces, so words measure as they are drawn.
    fonts = mud::FontSet::LoadDefault();
    ui.SetFonts(fonts.get());
    engine.SetService<mud::view::CameraSettings>(&cameraSettings);
    SceneContext context;
    context.assetsDir = MUDLARK_ASSETS_DIR;
    context.headless = true;
    RegisterScenes(engine, context);
  }

  void Enter(int level, int mode) {
    ChooseRace(level, mode);
    ASSERT_TRUE(engine.LoadSceneImmediately("Level " + std::to_string(level))) << mud::Log::Recent().back();
    autopilot = false;
    Frame();
  }
  // One frame as the app runs it: UI routing and the touch controls, the engine's frame, fresh edges.
  void Frame() {
    ui.Update(engine, input, screen);
    touch.Update(input, static_cast<float>(kFrame), screen);
    engine.Frame(kFrame);
    input.BeginFrame();
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) Frame();
  }
  void Autopilot() {
    std::string error;
    if (!autopilot) autopilot = mud::vehicle::SetPlayerAutopilot(engine, true, error);
  }
  // Runs until the race is started and the chase camera has settled behind the car.
  void ToTheStart() {
    for (int i = 0; i < 60 * 8 && !(Gm().isGameStarted && Shown("cam")); ++i) Frame();
    Run(1.0);
  }
  game::GameManager& Gm() { return *game::GameManager::instance; }
  mud::Object& Car() { return *Gm().activeCar.Get(); }
  game::PlayerRun& PlayerRun() { return *engine.Find("RaceGuides")->GetComponent<game::PlayerRun>(); }
  game::RaceProgress& Progress() { return *engine.Find("RaceGuides")->GetComponent<game::RaceProgress>(); }
  const game::TrackGuide& Guide() { return *game::RaceContext::Of(engine)->guide; }
  bool Shown(const std::string& name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& name) const { return engine.Find(name)->GetComponent<mud::ui::Text>()->text; }
  void PressKey(const std::string& key) {
    input.InjectKey(key, true);
    Frame();
    input.InjectKey(key, false);
    Frame();
  }

  mud::input::InputState input;
  mud::touch::TouchControls touch;
  std::unique_ptr<mud::FontSet> fonts;
  mud::ui::UiSystem ui;
  mud::view::CameraSettings cameraSettings;
  glm::vec2 screen{1280, 720};
  bool autopilot = false;
  mud::Engine engine;  // last: torn down first
};

// ---- rival difficulty ----------------------------------------------------------------------------------

// The difficulty is the rivals' alone: each difficulty gives every rival its pace, while the player's car
// is the same car on the same grid, and a race won pays and opens exactly what it does at Normal.
TEST_F(RaceGuides, TheDifficultyChangesTheRivalsAndNotThePlayersCarThePayOrWhatOpens) {
  struct Won {
    glm::vec3 gridM;
    float powerKw, grip, steerDeg;
    int earning, total, unlocked;
  };
  std::optional<Won> normal;
  for (int difficulty : {1, 0, 2}) {
    store = mud::Store::InMemory();
    ProvideTo(engine);
    store->SetInt(game::keys::kDifficulty, difficulty);
    store->SetInt(game::keys::kUnlockedMultiLevel, 1);
    engine.random().Seed(7);  // each race from the same draws, as a fresh start with the same seed has it
    Enter(1, game::keys::kModeMultiPlayer);
    const glm::vec3 gridM = Car().transform().WorldPosition();
    ToTheStart();
    const mud::ai::RivalPace expected = mud::ai::RivalPace::ForDifficulty(difficulty);
    int rivals = 0;
    for (const auto& o : engine.activeScene()->objects())
      if (const auto* rival = o->GetComponent<mud::ai::OpponentCar>()) {
        ++rivals;
        EXPECT_EQ(rival->pace.paceScale, expected.paceScale) << "difficulty " << difficulty;
        EXPECT_EQ(rival->pace.skillShift, expected.skillShift) << "difficulty " << difficulty;
      }
    EXPECT_EQ(rivals, 3);
    const auto& car = Car().GetComponent<mud::vehicle::PlayerCar>()->profile;
    Gm().LevelCompleted();
    for (int i = 0; i < 60 * 8 && !Shown("levelCompletePanel"); ++i) Frame();
    ASSERT_TRUE(Shown("levelCompletePanel"));
    const Won won{gridM, car.engine.powerKw, car.handling.grip,
                  car.handling.steerAngleDeg, store->GetInt(game::keys::kEarning), store->GetInt(game::keys::kTotalEarning),
                  store->GetInt(game::keys::kUnlockedMultiLevel)};
    EXPECT_GT(won.earning, 0);
    EXPECT_EQ(won.unlocked, 2);
    if (!normal) {
      normal = won;
      continue;
    }
    EXPECT_EQ(won.gridM, normal->gridM) << "difficulty " << difficulty;
    EXPECT_EQ(won.powerKw, normal->powerKw);
    EXPECT_EQ(won.grip, normal->grip);
    EXPECT_EQ(won.steerDeg, normal->steerDeg);
    EXPECT_EQ(won.earning, normal->earning) << "difficulty " << difficulty << " pays what Normal pays";
    EXPECT_EQ(won.total, normal->total);
    EXPECT_EQ(won.unlocked, normal->unlocked);
  }
}

// ---- driving assists ----------------------------------------------------------------------------------

// The HUD's mark shows while any of the player's driving assists helps, and the assists reach every player
// car with the autopilot's line to plan on; a race with none has no mark and plans nothing.
TEST_F(RaceGuides, TheAssistsTheRaceStartedWithReachTheCarsAndTheHudMark) {
  struct Case {
    const char* name;
    int steering, brake, autoThrottle, autoRecover;
    bool marked;
  } cases[] = {{"none", 0, 0, 0, 0, false},
               {"steering", 2, 0, 0, 0, true},
               {"brake", 0, 1, 0, 0, true},
               {"throttle", 0, 0, 1, 0, true},
               {"recover", 0, 0, 0, 1, true}};
  for (const Case& c : cases) {
    store->SetInt(game::keys::kSteeringAssist, c.steering);
    store->SetInt(game::keys::kBrakeAssist, c.brake);
    store->SetInt(game::keys::kAutoThrottle, c.autoThrottle);
    store->SetInt(game::keys::kAutoRecover, c.autoRecover);
    Enter(1, game::keys::kModeFree);
    ToTheStart();
    EXPECT_EQ(Shown("assistMark"), c.marked) << c.name;
    EXPECT_EQ(game::RaceContext::Of(engine)->assists.AnyDriving(), c.marked) << c.name;
    EXPECT_EQ(engine.Find("RaceGuides")->GetComponent<game::AutoRecover>() != nullptr, c.autoRecover != 0) << c.name;
    for (const auto& o : engine.activeScene()->objects()) {
      const auto* input = o->GetComponent<mud::vehicle::DrivingInput>();
      if (!input) continue;
      EXPECT_EQ(input->assists, (mud::vehicle::DrivingAssists{c.steering, c.brake != 0, c.autoThrottle != 0})) << c.name;
      EXPECT_TRUE(input->assistLine && input->assistLine->IsValid()) << c.name;
    }
    // Changed during the race, the settings wait for the next one.
    store->SetInt(game::keys::kSteeringAssist, 3);
    Run(0.5);
    EXPECT_EQ(Car().GetComponent<mud::vehicle::DrivingInput>()->assists.steering, c.steering) << c.name;
  }
}

// Back to the track by itself: a car left well off the track goes back a couple of seconds after the
// off-track sign comes up, as the key would put it; without the assist it stays where it is; and a car
// standing on the track with no pedal pressed is left alone, however long it waits.
TEST_F(RaceGuides, AStrandedCarGoesBackToTheTrackByItselfOnlyWithTheAssist) {
  for (int assisted : {1, 0}) {
    store->SetInt(game::keys::kAutoRecover, assisted);
    Enter(2, game::keys::kModeFree);
    ToTheStart();
    Run(6.0);
    EXPECT_EQ(engine.Find("RaceGuides")->GetComponent<game::BackToTrack>()->timesUsed(), 0) << "waiting is no reason";
    // Well off the track, beside where the car stands.
    const float at = Progress().playerAtM();
    const glm::vec2 side = Guide().route().PointAt(at) + game::levels::RightOf(Guide().route().ForwardAt(at)) * (Guide().HalfWidthM() + 30.0f);
    auto* controller = Car().GetComponent<mud::vehicle::VehicleController>();
    ASSERT_TRUE(controller->PlaceOnGround({side.x, Guide().RoadHeightAt(at) + 3.0f, side.y}, 0.0f));
    Run(game::RaceProgress::kOffTrackSeconds + 0.5);
    ASSERT_TRUE(Progress().offTrackShown()) << "the car is off the track";
    Run(game::AutoRecover::kOffTrackSeconds + 0.2);
    const int used = engine.Find("RaceGuides")->GetComponent<game::BackToTrack>()->timesUsed();
    EXPECT_EQ(used, assisted) << (assisted ? "put back by itself" : "left off the track");
    const glm::vec3 p = Car().transform().WorldPosition();
    const float gap = glm::length(glm::vec2(p.x, p.z) - Guide().route().PointAt(Guide().Locate({p.x, p.z}, at).distanceM));
    if (assisted) {
      EXPECT_LT(gap, Guide().HalfWidthM()) << "on the track again";
      EXPECT_EQ(engine.Find("RaceGuides")->GetComponent<game::AutoRecover>()->recoveries(), 1);
    } else {
      EXPECT_GT(gap, Guide().HalfWidthM() + 10.0f);
    }
  }
}

// Stuck with the throttle held: a car nosed into a wall across the track, going nowhere for a few seconds,
// is put back on the track by itself with the assist; without it, it stays against the wall.
TEST_F(RaceGuides, ACarStuckAgainstAWallGoesBackToTheTrackOnlyWithTheAssist) {
  for (int assisted : {1, 0}) {
    store->SetInt(game::keys::kAutoRecover, assisted);
    Enter(2, game::keys::kModeFree);
    ToTheStart();
    const float at = Progress().playerAtM() + 12.0f;
    const glm::vec2 ahead = Guide().route().PointAt(at);
    const glm::vec2 forward = Guide().route().ForwardAt(at);
    mud::Object* wall = engine.activeScene()->CreateObject("Wall");
    wall->transform().localPosition = {ahead.x, Guide().RoadHeightAt(at) + 1.0f, ahead.y};
    wall->transform().localRotation = glm::angleAxis(std::atan2(forward.x, forward.y), glm::vec3(0, 1, 0));
    wall->SetActive(false);  // its body is made as it wakes, at the size given here
    wall->AddComponent<mud::physics::BoxCollider>()->halfExtentsMeters = {Guide().HalfWidthM() + 20.0f, 2.0f, 0.5f};
    wall->SetActive(true);
    auto* back = engine.Find("RaceGuides")->GetComponent<game::BackToTrack>();
    const int before = back->timesUsed();
    input.InjectKey("Up", true);
    Run(3.0);  // into the wall, and pushing on against it
    ASSERT_LT(std::fabs(Car().GetComponentInChildren<mud::vehicle::PlayerCar>()->SpeedMps()), 1.0f) << "stopped by the wall";
    ASSERT_FALSE(Progress().offTrackShown()) << "on the track, so only being stuck counts";
    Run(game::AutoRecover::kStuckSeconds + 0.5);
    input.InjectKey("Up", false);
    Frame();
    EXPECT_EQ(back->timesUsed() - before, assisted) << (assisted ? "put back by itself" : "left pushing against the wall");
    EXPECT_EQ(engine.Find("RaceGuides")->GetComponent<game::AutoRecover>() != nullptr, assisted != 0);
  }
}

// ---- captions ------------------------------------------------------------------------------------------

// Each race sound that tells something, made by what makes it in a race, puts its caption up while captions
// are on: the countdown, a gate passed, driving the wrong way, the last seconds of a time trial, the nitro
// running dry.
struct RaceCueCase {
  const char* name;
  int mode;
  std::function<void(RaceGuides&)> cause;  // from the start of the race
  const char* caption;                     // seen on the strip, start of the line
};

class RaceCaptions : public RaceGuides, public testing::WithParamInterface<RaceCueCase> {
public:
  // Runs frames while `done` is false, noting every line the caption strip shows.
  void RunNoting(const std::function<bool()>& done, double limitSeconds) {
    for (int i = 0; i < static_cast<int>(limitSeconds / kFrame) && !done(); ++i) {
      Frame();
      for (const std::string& line : engine.FindComponent<game::CaptionStrip>()->Shown()) seen.insert(line);
    }
  }
  bool OnTheStrip(std::string_view start) const {
    for (const std::string& line : engine.FindComponent<game::CaptionStrip>()->Shown())
      if (line.starts_with(start)) return true;
    return false;
  }
  bool Saw(std::string_view start) const {
    for (const std::string& line : seen)
      if (line.starts_with(start)) return true;
    return false;
  }
  using RaceGuides::engine;
  using RaceGuides::Autopilot;
  using RaceGuides::Car;
  using RaceGuides::Gm;
  using RaceGuides::Progress;
  std::set<std::string> seen;
  mud::touch::TouchControls& Touch() { return touch; }
  mud::input::InputState& Input() { return input; }
};

TEST_P(RaceCaptions, EachCueShowsItsCaptionWhereTheRaceMakesIt) {
  const RaceCueCase& c = GetParam();
  store->SetInt(game::keys::kCaptions, 1);
  Enter(1, c.mode);
  RunNoting([&] { return Gm().isGameStarted; }, 8.0);
  ASSERT_TRUE(Gm().isGameStarted);
  if (c.mode != game::keys::kModeFree || std::string_view(c.caption).rfind("[beep]", 0) != 0) seen.clear();
  c.cause(*this);
  EXPECT_TRUE(Saw(c.caption)) << c.name << ": no \"" << c.caption << "\" among " << testing::PrintToString(seen);
}

const RaceCueCase kRaceCues[] = {
    {"Countdown", game::keys::kModeFree, [](RaceGuides&) {}, "[beep] 3"},
    {"CountdownGo", game::keys::kModeFree, [](RaceGuides&) {}, "[beep] GO"},
    {"Checkpoint", game::keys::kModeFree,
     [](RaceGuides& r) {
       // Past the start line, which chimes too, to the first gate after it.
       auto& t = static_cast<RaceCaptions&>(r);
       t.Autopilot();
       t.RunNoting([&] { return t.Saw("[chime]"); }, 20.0);
       t.RunNoting([&] { return !t.OnTheStrip("[chime]"); }, 20.0);
       t.seen.clear();
       const int passed = t.Progress().gatesPassed();
       t.RunNoting([&] { return t.Progress().gatesPassed() > passed; }, 40.0);
       t.RunNoting([] { return false; }, 0.1);
     },
     "[chime] Checkpoint"},
    {"WrongWay", game::keys::kModeFree,
     [](RaceGuides& r) {
       auto& t = static_cast<RaceCaptions&>(r);
       t.Autopilot();
       t.RunNoting([&] { return t.Progress().gatesPassed() >= 2; }, 40.0);
       t.seen.clear();
       // Turned round where it stands, the car faces back down the track.
       std::string error;
       ASSERT_TRUE(mud::vehicle::SetPlayerAutopilot(t.engine, false, error)) << error;
       const glm::vec3 p = t.Car().transform().WorldPosition();
       const glm::vec3 f = t.Car().transform().Forward();
       const float back = std::atan2(-f.x, -f.z) + kPi;  // yaw 0 faces -Z
       ASSERT_TRUE(t.Car().GetComponent<mud::vehicle::VehicleController>()->PlaceOnGround(p, back));
       t.RunNoting([] { return false; }, 4.0);
     },
     "[buzzer] Wrong way"},
    {"TimeRunningOut", game::keys::kModeTimeTrial,
     [](RaceGuides& r) {
       auto& t = static_cast<RaceCaptions&>(r);
       t.Gm().levelTime = 11.5f;  // as though the car had dawdled this long
       t.RunNoting([] { return false; }, 2.0);
     },
     "[tick] 10 s left"},
    {"NitroEmpty", game::keys::kModeFree,
     [](RaceGuides& r) {
       // Down the first straight on the throttle key, the nitro held until the bar is empty.
       auto& t = static_cast<RaceCaptions&>(r);
       t.Input().InjectKey("Up", true);
       t.Touch().SetVirtualKey(mud::touch::key::kNitro, true);
       t.RunNoting([&] { return t.Saw("[fizzle]"); }, 12.0);
       t.Touch().SetVirtualKey(mud::touch::key::kNitro, false);
       t.Input().InjectKey("Up", false);
     },
     "[fizzle] Nitro empty"},
};

INSTANTIATE_TEST_SUITE_P(Cues, RaceCaptions, testing::ValuesIn(kRaceCues),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- markers -------------------------------------------------------------------------------------------

// On the map every marker tells what it is by its shape: the next gate a diamond, the gates ahead rings, the
// passed ones dots, the finish a chequer, the player an arrow, each rival the shape its name tag starts with; the high-contrast
// choice recolours the map, the tags and the next gate's arrow at once, mid-race.
TEST_F(RaceGuides, EveryMarkerTellsByItsShapeAndHighContrastRecoloursThemAtOnce) {
  Enter(2, game::keys::kModeMultiPlayer);
  ToTheStart();
  Autopilot();
  for (int i = 0; i < 60 * 40 && Progress().gatesPassed() < 1; ++i) Frame();
  ASSERT_GE(Progress().gatesPassed(), 1) << "a gate passed on the way";
  const auto* map = engine.Find("minimap")->GetComponent<game::Minimap>();
  auto count = [&](const std::string& what, game::MarkerShape shape) {
    int n = 0;
    for (const auto& d : map->drawn()) n += d.what == what && d.shape == shape;
    return n;
  };
  const int gates = static_cast<int>(Guide().gates().size());
  EXPECT_EQ(count("next gate", game::MarkerShape::Diamond), 1);
  EXPECT_EQ(count("finish", game::MarkerShape::Chequer), 1);
  EXPECT_EQ(count("passed gate", game::MarkerShape::Circle), Progress().gatesPassed());
  EXPECT_EQ(count("gate", game::MarkerShape::Ring), gates - 2 - Progress().gatesPassed());
  EXPECT_EQ(count("player", game::MarkerShape::Arrow), 1);
  glm::vec4 rivalFill{0.0f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(count("rival " + std::to_string(k + 1), game::RivalShape(k)), 1) << "rival " << k + 1;
    EXPECT_TRUE(TextOf("OpponentName" + std::to_string(k + 1)).starts_with(std::string(game::RivalSymbol(k)) + " "))
        << "the tag starts with the rival's shape: " << TextOf("OpponentName" + std::to_string(k + 1));
  }
  for (const auto& d : map->drawn())
    if (d.what == "rival 1") rivalFill = d.fill;
  const auto* arrow = engine.Find("nextGateMarker")->GetComponent<mud::view::MeshRenderer>();
  const auto standardArrow = arrow->mesh;
  EXPECT_EQ(engine.Find("OpponentName1")->GetComponent<mud::ui::Text>()->color.r, 1.0f);

  store->SetInt(game::keys::kMarkers, 1);  // from the pause panel, as it were
  Frame();
  Frame();
  EXPECT_NE(arrow->mesh, standardArrow) << "the arrow in the high-contrast colours";
  EXPECT_EQ(count("next gate", game::MarkerShape::Diamond), 1) << "the shapes stay";
  for (const auto& d : map->drawn())
    if (d.what == "rival 1") {
      EXPECT_NE(d.fill, rivalFill) << "the rivals no longer in their paint";
      EXPECT_EQ(d.fill, game::HighContrastMarkers().rival);
    }
  const auto* tag = engine.Find("OpponentName1")->GetComponent<mud::ui::Text>();
  EXPECT_EQ(glm::vec3(tag->color), glm::vec3(game::HighContrastMarkers().tagText));
  EXPECT_EQ(tag->outlineWidth, game::HighContrastMarkers().tagOutlineWidth);
  store->SetInt(game::keys::kMarkers, 0);
  Frame();
  EXPECT_EQ(arrow->mesh, standardArrow);
}

// ---- records and the ghost -----------------------------------------------------------------------------

TEST_F(RaceGuides, TheGhostReplaysTheBestRunWhereTheCarReallyWasAllTheWayToTheFinish) {
  // The first run: the autopilot drives level 1 against the clock; every frame notes where the car is at
  // that many steps of the race.
  Enter(1, game::keys::kModeTimeTrial);
  EXPECT_FALSE(engine.Find("GhostDriver")->GetComponent<game::GhostCar>()->hasGhost()) << "nothing to race yet";
  std::map<int64_t, glm::vec3> driven;
  for (int i = 0; i < 60 * 150 && !Gm().isLevelCompleted && !Gm().isLevelFailed; ++i) {
    Autopilot();
    Frame();
    if (Gm().isGameStarted && !Gm().isLevelCompleted) driven[PlayerRun().raceSteps()] = Car().transform().WorldPosition();
    EXPECT_FALSE(Shown("ghostCar"));
  }
  ASSERT_TRUE(Gm().isLevelCompleted) << "the autopilot finishes level 1 in time";
  const int64_t finishSteps = PlayerRun().raceSteps();
  Run(5.0);
  ASSERT_TRUE(Shown("levelCompletePanel"));
  const std::string yourTime = game::RaceTimeText(static_cast<double>(finishSteps) / 120.0);
  EXPECT_EQ(TextOf("yourTimeText"), yourTime);
  EXPECT_EQ(TextOf("bestTimeText"), yourTime) << "the first completed run is the best";
  EXPECT_TRUE(Shown("newBestBadge"));
  EXPECT_EQ(game::RaceRecords::BestTimeMs(engine, game::keys::kModeTimeTrial, 1),
            static_cast<int>(std::llround(static_cast<double>(finishSteps) * 1000.0 / 120.0)));
  EXPECT_FALSE(game::RaceRecords::BestTimeMs(engine, game::keys::kModeFree, 1)) << "the record is this mode's";

  // The second run: the ghost keeps step with the race clock; pauses stop it with the clock.
  Enter(1, game::keys::kModeTimeTrial);
  const auto* ghost = engine.Find("GhostDriver")->GetComponent<game::GhostCar>();
  ASSERT_TRUE(ghost->hasGhost());
  float worst = 0.0f;
  int compared = 0;
  bool pausedOnce = false;
  for (int i = 0; i < 60 * 150 && !Gm().isLevelCompleted && !Gm().isLevelFailed; ++i) {
    Autopilot();
    Frame();
    const int64_t steps = PlayerRun().raceSteps();
    if (!pausedOnce && steps > 2400) {
      pausedOnce = true;
      const glm::vec3 before = engine.Find("ghostCar")->transform().WorldPosition();
      Gm().PauseButton();
      Run(1.0);
      EXPECT_LT(glm::length(engine.Find("ghostCar")->transform().WorldPosition() - before), 1e-4f) << "paused, the ghost stands";
      Gm().ResumeButton();
    }
    if (!Gm().isGameStarted) {
      EXPECT_FALSE(Shown("ghostCar")) << "no ghost on the grid before the start";
      continue;
    }
    const auto at = driven.find(steps);
    if (at == driven.end() || steps > finishSteps) continue;
    ASSERT_TRUE(Shown("ghostCar")) << "at step " << steps;
    worst = std::max(worst, glm::length(engine.Find("ghostCar")->transform().WorldPosition() - at->second));
    ++compared;
  }
  EXPECT_GT(compared, 1000) << "compared over the whole run";
  EXPECT_LT(worst, 0.1f) << "the ghost strays from where the car was";
}

TEST_F(RaceGuides, AFailedRunKeepsNoRecordAndTheGhostIsForTimeTrialOnly) {
  Enter(2, game::keys::kModeFree);
  ToTheStart();
  Gm().LevelFailed();
  Run(4.0);
  EXPECT_FALSE(game::RaceRecords::BestTimeMs(engine, game::keys::kModeFree, 2));
  EXPECT_EQ(store->GetString(game::keys::BestRunKey(game::keys::kModeFree, 2)), "");

  // A best run of free mode drives no ghost in free mode.
  game::BestRun run;
  run.timeMs = 60000;
  run.carNumber = 1;
  run.versions = {PlayerRun().levelVersion, PlayerRun().CarVersion(1)};
  for (int i = 0; i < 100; ++i) run.recording.Add({glm::vec3(0.0f, 30.0f, static_cast<float>(i)), {}});
  ASSERT_TRUE(game::RaceRecords::OfferCompletedRun(engine, game::keys::kModeFree, 2, run));
  Enter(2, game::keys::kModeFree);
  EXPECT_FALSE(engine.Find("GhostDriver")->GetComponent<game::GhostCar>()->hasGhost());
}

// ---- back to the track -----------------------------------------------------------------------------------

TEST_F(RaceGuides, BackToTrackPutsACarLostOffTheTrackOnItFacingAlongItAtRest) {
  Enter(3, game::keys::kModeFree);
  auto* back = engine.Find("RaceGuides")->GetComponent<game::BackToTrack>();
  back->BackToTrackButton();
  EXPECT_EQ(back->timesUsed(), 0) << "refused while the cars wait for the start";
  ToTheStart();
  Autopilot();
  Run(10.0);
  std::string error;
  mud::vehicle::SetPlayerAutopilot(engine, false, error);
  const auto& guide = Guide();
  const float at = Progress().playerAtM();
  // Out past the fences, 30 m to the right of the track, facing back the way it came.
  const glm::vec2 f = guide.route().ForwardAt(at);
  const glm::vec2 off = guide.route().PointAt(at) + game::levels::RightOf(f) * 30.0f;
  auto* car = Car().GetComponentInChildren<mud::vehicle::VehicleController>();
  ASSERT_TRUE(car->PlaceOnGround({off.x, guide.RoadHeightAt(at) + 5.0f, off.y}, (guide.route().HeadingAt(at) + 180.0f) * kPi / 180.0f));
  Run(0.5);
  EXPECT_GT(Progress().offTrackM(), 25.0f);

  // From the pause panel, as a player would.
  Gm().PauseButton();
  ASSERT_TRUE(Shown("BackToTrackButton"));
  engine.Find("BackToTrackButton")->GetComponent<mud::ui::Button>()->Click();
  EXPECT_FALSE(Gm().isGamePaused) << "the race goes on from the track";
  EXPECT_EQ(back->timesUsed(), 1);
  Run(1.0);
  const glm::vec3 p = Car().transform().WorldPosition();
  const auto where = guide.Locate({p.x, p.z}, at);
  EXPECT_LT(where.offRouteM, 1.0f) << "on the centre line";
  EXPECT_LE(where.distanceM, at + 0.5f) << "never ahead of where the car left the track";
  EXPECT_GT(where.distanceM, at - 40.0f) << "and not far behind it";
  const glm::vec3 nose = Car().transform().Forward();
  const float heading = game::levels::HeadingFromForward({nose.x, nose.z});
  EXPECT_LT(std::abs(game::levels::HeadingDifference(heading, guide.route().HeadingAt(where.distanceM))), 5.0f)
      << "facing along the track";
  EXPECT_LT(std::abs(car->SpeedMps()), 0.5f) << "at rest";
  EXPECT_FALSE(Gm().isLevelFailed || Gm().isLevelCompleted) << "it costs time, not the race";

  // The key does the same, without the pause panel.
  car->PlaceOnGround({off.x, guide.RoadHeightAt(at) + 5.0f, off.y}, 0.0f);
  Run(0.3);
  PressKey("Backspace");
  EXPECT_EQ(back->timesUsed(), 2);
}

// Set down at rest in front of a rival arriving at race speed, the car would be run into before it got
// going: back-to-track keeps it out of the rival's next two seconds.
TEST_F(RaceGuides, BackToTrackSetsTheCarDownOutOfTheWayOfARivalComingUpBehind) {
  Enter(1, game::keys::kModeMultiPlayer);
  ToTheStart();
  Autopilot();
  Run(8.0);
  std::string error;
  mud::vehicle::SetPlayerAutopilot(engine, false, error);
  auto* back = engine.Find("RaceGuides")->GetComponent<game::BackToTrack>();
  const auto& guide = Guide();
  const mud::Object* rival = nullptr;
  float rivalAt = -1.0f;
  for (const mud::ObjectRef& ref : back->others) {
    const mud::Object* o = ref.Get();
    if (!o) continue;
    const glm::vec3 p = o->transform().WorldPosition();
    const float d = guide.Locate({p.x, p.z}, Progress().playerAtM()).distanceM;
    if (d > rivalAt) rival = o, rivalAt = d;
  }
  ASSERT_TRUE(rival) << "a rival on the track";
  // Lost 12 m off the track right beside a point 15 m ahead of the leading rival.
  const float at = rivalAt + 15.0f;
  const glm::vec2 off = guide.route().PointAt(at) + game::levels::RightOf(guide.route().ForwardAt(at)) * 12.0f;
  auto* car = Car().GetComponentInChildren<mud::vehicle::VehicleController>();
  ASSERT_TRUE(car->PlaceOnGround({off.x, guide.RoadHeightAt(at), off.y}, guide.route().HeadingAt(at) * kPi / 180.0f));
  Frame();
  ASSERT_NEAR(Progress().playerAtM(), at, 2.0f);
  const glm::vec3 before = rival->transform().WorldPosition();
  Frame();
  ASSERT_GT(glm::length(rival->transform().WorldPosition() - before) / kFrame, 12.0) << "the rival drives at speed";

  back->BackToTrackButton();
  ASSERT_EQ(back->timesUsed(), 1);
  float nearest = 1e9f;
  float fastest = 0.0f;
  for (int i = 0; i < 150; ++i) {
    Frame();
    nearest = std::min(nearest, glm::length(rival->transform().WorldPosition() - Car().transform().WorldPosition()));
    fastest = std::max(fastest, std::abs(car->SpeedMps()));
  }
  EXPECT_GT(nearest, 4.0f) << "the rival comes through the car";
  EXPECT_LT(fastest, 1.0f) << "the car set down at rest is shoved";
}

// ---- focus -------------------------------------------------------------------------------------------

enum class RaceState { WaitingForStart, Racing, Paused, Completed, Failed, Leaving };

struct FocusCase {
  const char* name;
  RaceState state;
};

class FocusLoss : public RaceGuides, public testing::WithParamInterface<FocusCase> {
protected:
  void SetUp() override {
    RaceGuides::SetUp();
    engine.SetService<mud::ads::AdClient>(&fakeAds);
    engine.survivingScene().CreateObject("AdsPluginScript")->AddComponent<game::AdsPluginScript>();
  }
  void Into(RaceState state) {
    Enter(1, game::keys::kModeFree);
    // An interstitial ready for whatever asks next, as the splash leaves one.
    game::AdsPluginScript::Instance()->RequestInterstitial();
    fakeAds.interstitials.back()->ReportLoaded();
    if (state == RaceState::WaitingForStart) return;
    ToTheStart();
    switch (state) {
      case RaceState::Paused: Gm().PauseButton(); break;
      case RaceState::Completed: Gm().LevelCompleted(); break;
      case RaceState::Failed: Gm().LevelFailed(); break;
      case RaceState::Leaving: Gm().HomeButton(); break;
      default: break;
    }
    Frame();
  }
  struct Seen {
    bool paused;
    bool panel;
    size_t events;
    float timeScale;
    int interstitialsShown;
  };
  Seen Now() {
    int asks = 0;
    for (const auto& ad : fakeAds.interstitials) asks += ad->shows;
    return {Gm().isGamePaused, Shown("pausePanel"), analytics.Events().size(), engine.time().timeScale(), asks};
  }
  mud::ads::FakeAdClient fakeAds;
};

TEST_P(FocusLoss, PausesOnlyWhereThePauseKeyWould) {
  const FocusCase c = GetParam();
  // What the pause key does in this state ...
  Into(c.state);
  const Seen keyBefore = Now();
  input.InjectKey("Escape", true);
  Frame();
  input.InjectKey("Escape", false);
  Frame();
  const Seen keyAfter = Now();
  const bool keyPaused = !keyBefore.paused && keyAfter.paused;
  EXPECT_EQ(keyAfter.interstitialsShown - keyBefore.interstitialsShown, keyPaused ? 1 : 0)
      << c.name << ": the pause key's pause asks for an ad";

  // ... and what the window losing focus does in the same state.
  Into(c.state);
  const Seen before = Now();
  input.SetWindowFocused(false);
  Frame();
  Frame();
  const Seen after = Now();
  EXPECT_EQ(!before.paused && after.paused, keyPaused) << c.name;
  EXPECT_EQ(after.interstitialsShown, before.interstitialsShown) << c.name << ": the player is away: no ad";
  if (keyPaused) {
    EXPECT_TRUE(after.panel) << c.name << ": the pause panel, as if the key were pressed";
    EXPECT_EQ(after.timeScale, 0.0f) << c.name;
    EXPECT_GT(after.events, before.events) << c.name << ": the pause's own design event";
  } else {
    EXPECT_EQ(after.paused, before.paused) << c.name << ": focus loss never resumes a paused race";
    EXPECT_EQ(after.panel, before.panel) << c.name;
    EXPECT_EQ(after.timeScale, before.timeScale) << c.name;
    EXPECT_EQ(after.events, before.events) << c.name;
  }
  input.SetWindowFocused(true);
  Frame();
  EXPECT_EQ(Gm().isGamePaused, after.paused) << c.name << ": coming back leaves the race as it was";
}

INSTANTIATE_TEST_SUITE_P(States, FocusLoss,
                         testing::Values(FocusCase{"WaitingForStart", RaceState::WaitingForStart},
                                         FocusCase{"Racing", RaceState::Racing}, FocusCase{"Paused", RaceState::Paused},
                                         FocusCase{"Completed", RaceState::Completed},
                                         FocusCase{"Failed", RaceState::Failed}, FocusCase{"Leaving", RaceState::Leaving}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceGuides, AwayFromTheStartTheRacePausesAsSoonAsItMayAndOnlyOnce) {
  Enter(1, game::keys::kModeFree);
  input.SetWindowFocused(false);
  Run(1.0);
  EXPECT_FALSE(Gm().isGamePaused) << "no pause before the start";
  for (int i = 0; i < 60 * 6 && !Gm().isGameStarted; ++i) Frame();
  Frame();
  EXPECT_TRUE(Gm().isGamePaused) << "paused in the first frame the race allows it";
  Gm().ResumeButton();  // a pad still in the player's hand
  Run(1.0);
  EXPECT_FALSE(Gm().isGamePaused) << "one pause per time away";
  input.SetWindowFocused(true);
  Frame();
  input.SetWindowFocused(false);
  Frame();
  Frame();
  EXPECT_TRUE(Gm().isGamePaused) << "a new time away pauses again";
}

// ---- the HUD and the name tags ---------------------------------------------------------------------------

struct ScreenCase {
  const char* name;
  glm::vec2 size;
  int mode;  // time trial adds the clock at the top, beside the buttons
  float uiScale = 1.0f;  // the player's UI size: the readouts grow or shrink with it
};

class HudLayout : public RaceGuides, public testing::WithParamInterface<ScreenCase> {};

// The HUD sits along the top and in the middle of the bottom edge: none of it may cover a car, whether the
// player's own, a rival anywhere on the road ahead, or one alongside (the lower corners), whatever the
// screen's shape. Cars are boxes on the track, projected through the chase camera. The house-ad banner the
// garage leaves up in the top-right corner covers none of the HUD either, and the buttons and the map sit
// clear of the rest of it.
TEST_P(HudLayout, KeepsClearOfTheCarsAndTheBannerAndReadable) {
  screen = GetParam().size;
  ui.SetUiScale(GetParam().uiScale);
  auto* ads = mud::ads::HouseAdOverlay::Create(engine);
  ads->ShowBanner(1, mud::ads::kBannerSize, mud::ads::AdPosition::TopRight, mud::ads::FallbackHouseAdCard());
  Enter(2, GetParam().mode);
  ToTheStart();
  Autopilot();
  Run(6.0);
  const auto* camera = mud::view::Camera::Main(engine);
  ASSERT_TRUE(camera);
  const auto& guide = Guide();
  const float at = Progress().playerAtM();
  struct Box {
    glm::vec2 lo, hi;
    std::string what;
  };
  std::vector<Box> cars;
  // A car-sized box at a place on the track, aligned with it, as the camera sees it.
  auto carAt = [&](float d, float lateral, const std::string& what) {
    const glm::vec2 fwd = guide.route().ForwardAt(d), right = game::levels::RightOf(fwd);
    const glm::vec2 c = guide.route().PointAt(d) + right * lateral;
    Box b{glm::vec2(1e9f), glm::vec2(-1e9f), what};
    for (float a : {-2.0f, 2.0f})
      for (float w : {-0.9f, 0.9f})
        for (float h : {0.0f, 1.5f}) {
          const glm::vec2 p = c + fwd * a + right * w;
          const glm::vec3 s = camera->WorldToScreenPoint({p.x, guide.RoadHeightAt(d) + h, p.y}, screen);
          if (s.z <= 0.5f) return;  // partly behind the camera: not on screen as a whole
          b.lo = glm::min(b.lo, glm::vec2(s));
          b.hi = glm::max(b.hi, glm::vec2(s));
        }
    cars.push_back(b);
  };
  const glm::vec3 me = Car().transform().WorldPosition();
  const auto mine = guide.Locate({me.x, me.z}, at);
  carAt(mine.distanceM, mine.lateralM, "the player's car");
  const float edge = guide.HalfWidthM() - 1.0f;
  for (float d = at + 6.0f; d <= at + 60.0f; d += 3.0f)
    for (float lateral = -edge; lateral <= edge + 0.01f; lateral += edge / 2.0f)
      carAt(d, lateral, "a rival " + std::to_string(static_cast<int>(d - at)) + " m ahead");
  for (float d = at; d <= at + 6.0f; d += 1.5f)
    for (float side : {-1.0f, 1.0f})
      for (float lateral = 3.0f; lateral <= edge + 0.01f; lateral += 1.5f)
        carAt(d, mine.lateralM + side * lateral,
              "a rival alongside (" + std::to_string(d - at) + " m, " + std::to_string(side * lateral) + " m)");
  ASSERT_GT(cars.size(), 40u);
  const mud::Object* banner = engine.Find(mud::ads::HouseAdOverlay::kBannerName);
  ASSERT_TRUE(banner);
  const auto bannerRect = ui.ScreenRectOf(*banner);
  ASSERT_TRUE(bannerRect) << "the banner is up over the race";
  auto meet = [](const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && a.x + a.z > b.x && a.y < b.y + b.w && a.y + a.w > b.y;
  };

  // A caption up, as wide as a caption gets here.
  store->SetInt(game::keys::kCaptions, 1);
  ASSERT_TRUE(game::AudioScript::instance);
  game::AudioScript::instance->PlayNitroEmptySound();
  Frame();
  std::vector<std::pair<std::string, glm::vec4>> shown;
  for (const char* name : {"levelNameText", "raceTimeText", "gateCountText", "positionText", "minimap", "SpeedCard",
                           "PauseButton", "ResetButton", "timer", "CaptionLine1"}) {
    const mud::Object* o = engine.Find(name);
    ASSERT_TRUE(o) << name;
    const auto rect = ui.ScreenRectOf(*o);
    if (!rect) continue;  // not shown in this mode
    shown.emplace_back(name, *rect);
    EXPECT_FALSE(meet(*rect, *bannerRect)) << name << " is under the banner at " << GetParam().name << ": " << rect->x << ","
                                           << rect->y << " " << rect->z << "x" << rect->w;
    for (const Box& car : cars) {
      const bool overlaps = rect->x < car.hi.x && rect->x + rect->z > car.lo.x && rect->y < car.hi.y && rect->y + rect->w > car.lo.y;
      EXPECT_FALSE(overlaps) << name << " covers " << car.what << " at " << GetParam().name << ": " << rect->x << ","
                             << rect->y << " " << rect->z << "x" << rect->w << " over " << car.lo.x << "," << car.lo.y
                             << " - " << car.hi.x << "," << car.hi.y;
      if (overlaps) break;
    }
    if (const auto* t = o->GetComponent<mud::ui::Text>()) {
      EXPECT_GE(t->fontSize * ui.CanvasScaleOf(*o), 14.0f) << name << " is too small to read";
    }
  }
  EXPECT_GE(shown.size(), 9u);
  for (const auto& [name, rect] : shown) {
    if (name != "PauseButton" && name != "ResetButton" && name != "minimap" && name.rfind("CaptionLine", 0) != 0) continue;
    for (const auto& [other, otherRect] : shown)
      EXPECT_TRUE(other == name || !meet(rect, otherRect)) << name << " overlaps " << other << " at " << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout,
                         testing::Values(ScreenCase{"Wide16x9", {1280, 720}, game::keys::kModeMultiPlayer},
                                         ScreenCase{"Ultrawide21x9", {2520, 1080}, game::keys::kModeMultiPlayer},
                                         ScreenCase{"Wide16x9TimeTrial", {1280, 720}, game::keys::kModeTimeTrial},
                                         ScreenCase{"Ultrawide21x9TimeTrial", {2520, 1080}, game::keys::kModeTimeTrial},
                                         ScreenCase{"Wide16x9Ui150", {1280, 720}, game::keys::kModeTimeTrial, 1.5f},
                                         ScreenCase{"FullHd16x9Ui150", {1920, 1080}, game::keys::kModeMultiPlayer, 1.5f},
                                         ScreenCase{"Wide16x9Ui75", {1280, 720}, game::keys::kModeMultiPlayer, 0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The countdown, "GO!" and the gate notices stand clear of the player's car and the name over it, in the
// start's sweep past the grid, behind the car once the chase begins, and when it crosses a gate.
TEST_F(RaceGuides, TheCountdownAndTheNoticesKeepClearOfThePlayersCarAndItsName) {
  store->SetString(game::keys::kPlayerName, "Wren");
  Enter(1, game::keys::kModeMultiPlayer);
  const auto meet = [](const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && a.x + a.z > b.x && a.y < b.y + b.w && a.y + a.w > b.y;
  };
  // The car's body as the main camera shows it; empty while any of it is behind the camera.
  auto carOnScreen = [&]() -> std::optional<glm::vec4> {
    const auto* camera = mud::view::Camera::Main(engine);
    const auto* pc = Car().GetComponent<mud::vehicle::PlayerCar>();
    if (!camera || !pc) return std::nullopt;
    const auto& body = pc->profile.body;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
          const glm::vec3 p = Car().transform().TransformPoint({x * body.widthM, y * body.heightM, z * body.lengthM});
          const glm::vec3 s = camera->WorldToScreenPoint(p, screen);
          if (s.z <= 0.5f) return std::nullopt;
          lo = glm::min(lo, glm::vec2(s));
          hi = glm::max(hi, glm::vec2(s));
        }
    return glm::vec4(lo, hi - lo);
  };
  auto nameOnScreen = [&]() -> std::optional<glm::vec4> {
    const mud::Object* tag = engine.Find("playerName");
    if (!tag || tag->GetComponent<mud::ui::Text>()->color.a <= 0.0f) return std::nullopt;
    return ui.ScreenRectOf(*tag);
  };
  auto expectClear = [&](const mud::Object& what, const std::string& when) {
    const auto rect = ui.ScreenRectOf(what);
    ASSERT_TRUE(rect) << when;
    if (const auto car = carOnScreen()) EXPECT_FALSE(meet(*rect, *car)) << what.name() << " covers the car " << when;
    if (const auto name = nameOnScreen()) EXPECT_FALSE(meet(*rect, *name)) << what.name() << " covers the car's name " << when;
  };
  int counted = 0;
  const mud::Object* countdown = engine.Find("countdownText");
  for (int i = 0; i < 60 * 8; ++i) {
    Frame();
    const std::string shown = countdown->GetComponent<mud::ui::Text>()->text;
    if (shown.empty()) {
      if (Gm().isGameStarted && counted > 0) break;
      continue;
    }
    ++counted;
    expectClear(*countdown, "at \"" + shown + "\"");
  }
  EXPECT_GT(counted, 60 * 3) << "the count and GO! were up for their four seconds";
  // The first checkpoint's notice, from the frame it appears.
  Autopilot();
  const mud::Object* notice = nullptr;
  for (int i = 0; i < 60 * 40 && !notice; ++i) {
    Frame();
    for (const mud::Object* c : engine.Find("Canvas")->children())
      if (!c->destroyed() && c->name() == "PopUptextparent") notice = c;
  }
  ASSERT_TRUE(notice) << "the car reached a gate";
  Frame();
  expectClear(*notice, "as the car crosses the gate");
}

// A card on the HUD (the map, the clock, the speed strip: anything that carries a readout on a backing) hides
// what is behind it, so a tree or a gate never reads as part of the map or the clock.
TEST_F(RaceGuides, TheHudCardsHideTheSceneBehindThem) {
  Enter(2, game::keys::kModeTimeTrial);
  ToTheStart();
  std::vector<const mud::Object*> stack{engine.Find("gamePanel")};
  int cards = 0;
  while (!stack.empty()) {
    const mud::Object* o = stack.back();
    stack.pop_back();
    // The on-screen pads for a touch screen are see-through on purpose: the thumbs are on the road.
    if (o->GetComponent<mud::touch::OnScreenControls>()) continue;
    for (const mud::Object* c : o->children()) stack.push_back(c);
    const auto* image = o->GetComponent<mud::ui::Image>();
    if (!image || o->GetComponent<mud::ui::Button>() || o->GetComponent<mud::ui::Slider>()) continue;
    bool carries = o->GetComponent<mud::ui::VectorGraphic>() != nullptr;
    for (const mud::Object* c : o->children()) carries |= c->GetComponent<mud::ui::Text>() != nullptr;
    if (!carries) continue;
    ++cards;
    const float least = image->gradient ? std::min(image->color.a, image->gradientBottom.a) : image->color.a;
    EXPECT_GE(least, 0.93f) << o->name() << " lets the scene show through";
  }
  EXPECT_GE(cards, 3) << "the map, the clock and the speed strip at least";
}

TEST_F(RaceGuides, NameTagsShrinkWithDistanceAndHideBehindTheResultPanel) {
  Enter(2, game::keys::kModeMultiPlayer);
  ToTheStart();  // the player waits on the grid; the rivals drive off up the track
  auto tagSize = [&](const std::string& label) {
    const auto* t = engine.Find(label)->GetComponent<mud::ui::Text>();
    return t->color.a > 0.0f ? t->fontSize : 0.0f;
  };
  ASSERT_GT(tagSize("playerName"), 0.0f);
  int compared = 0;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    Frame();
    const glm::vec3 eye = mud::view::Camera::Main(engine)->object().transform().WorldPosition();
    const float own = tagSize("playerName");
    const float ownD = glm::length(Car().transform().WorldPosition() - eye);
    for (int k = 1; k <= 3; ++k) {
      const float size = tagSize("OpponentName" + std::to_string(k));
      const float d = glm::length(engine.Find("Opponent" + std::to_string(k))->transform().WorldPosition() - eye);
      if (size == 0.0f || d < 2.5f * ownD) continue;
      EXPECT_LT(size, own * 0.8f) << "rival " << k << " at " << d << " m reads as large as the player's car";
      ++compared;
    }
  }
  EXPECT_GT(compared, 30) << "the rivals never got far enough ahead to compare";
  Gm().LevelCompleted();
  Run(5.0);
  ASSERT_TRUE(Shown("levelCompletePanel"));
  EXPECT_EQ(tagSize("playerName"), 0.0f) << "no tag floats over the result panel";
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(tagSize("OpponentName" + std::to_string(k)), 0.0f);
}


// ---- the camera key and the pause panel's screens ------------------------------------------------------

TEST_F(RaceGuides, TheCameraKeyStepsThroughTheViewsAndKeepsTheChoice) {
  Enter(1, game::keys::kModeFree);
  ToTheStart();
  auto* follow = engine.Find("cam")->GetComponent<mud::vehicle::FollowCamera>();
  using View = mud::vehicle::CameraView;
  ASSERT_EQ(follow->view(), View::ChaseNear);
  for (View expected : {View::ChaseFar, View::Bumper, View::ChaseNear}) {
    PressKey("V");
    EXPECT_EQ(follow->view(), expected);
    EXPECT_EQ(store->GetInt(game::keys::kCameraView), static_cast<int>(expected)) << "kept as the camera setting";
  }
  // Paused, the race answers no driving key, the camera's included.
  PressKey("Escape");
  ASSERT_TRUE(Gm().isGamePaused);
  PressKey("V");
  EXPECT_EQ(store->GetInt(game::keys::kCameraView), 0);
  // The next race starts with the view chosen last.
  PressKey("Escape");
  PressKey("V");
  Enter(1, game::keys::kModeFree);
  ToTheStart();
  EXPECT_EQ(engine.Find("cam")->GetComponent<mud::vehicle::FollowCamera>()->view(), View::ChaseFar);
}

// Whether any front face of `mesh` (placed by `world`) is drawn by `camera` on a screen of `size`. A face the
// near plane cuts is drawn beyond it, so each face is looked at as a fine grid of points, not only its
// corners.
bool ShowsAnyOf(const mud::view::Camera& camera, const glm::mat4& world, const mud::MeshData& mesh, glm::vec2 size) {
  const glm::vec3 eye = camera.object().transform().WorldPosition();
  constexpr int kSteps = 6;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const glm::vec3 a = glm::vec3(world * glm::vec4(mesh.positions[mesh.indices[t]], 1.0f));
    const glm::vec3 b = glm::vec3(world * glm::vec4(mesh.positions[mesh.indices[t + 1]], 1.0f));
    const glm::vec3 c = glm::vec3(world * glm::vec4(mesh.positions[mesh.indices[t + 2]], 1.0f));
    if (glm::dot(glm::cross(b - a, c - a), eye - a) <= 0.0f) continue;  // facing away: culled
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; i + j <= kSteps; ++j) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / kSteps) + (c - a) * (static_cast<float>(j) / kSteps);
        const glm::vec3 s = camera.WorldToScreenPoint(p, size);
        if (s.z > camera.nearPlane && s.x >= 0 && s.x < size.x && s.y >= 0 && s.y < size.y) return true;
      }
  }
  return false;
}

// On the bumper, the camera shows the road ahead and none of the car it rides on: no part of the body, its
// bars or its wheels comes inside the picture, for every car, at the widest field of view the settings
// allow with the nitro widening it, forward and looking back, on a wide screen too. At the finish the race
// lets the camera go, and the car drives on: the camera must not be left inside it, showing its underside
// as a dark bar and its wheels rolling past.
TEST_F(RaceGuides, TheBumperCameraShowsNoneOfItsOwnCarAndStepsOffItAtTheFinish) {
  cameraSettings.view = static_cast<int>(mud::vehicle::CameraView::Bumper);
  cameraSettings.fieldOfViewDegrees = 90.0f;
  for (int carNumber = 1; carNumber <= 6; ++carNumber) {
    ChooseRace(1, game::keys::kModeFree);
    store->SetInt(game::keys::kSelectedVehicle, carNumber);
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
    autopilot = false;
    Frame();
    ToTheStart();
    Autopilot();
    auto* follow = engine.Find("cam")->GetComponent<mud::vehicle::FollowCamera>();
    const auto* camera = engine.Find("cam")->GetComponent<mud::view::Camera>();
    // The car's drawn parts, and how far they reach from its centre in its own frame.
    std::vector<std::pair<const mud::Object*, const mud::view::MeshRenderer*>> parts;
    glm::vec3 lo(1e9f), hi(-1e9f);
    std::vector<const mud::Object*> stack{&Car()};
    while (!stack.empty()) {
      const mud::Object* o = stack.back();
      stack.pop_back();
      for (const mud::Object* c : o->children()) stack.push_back(c);
      const auto* r = o->GetComponent<mud::view::MeshRenderer>();
      if (!r || !r->mesh || !o->activeInHierarchy()) continue;
      parts.emplace_back(o, r);
      const glm::mat4 toCar = glm::inverse(Car().transform().WorldMatrix()) * o->transform().WorldMatrix() * r->meshOffset;
      for (const glm::vec3& v : r->mesh->positions) {
        const glm::vec3 p(toCar * glm::vec4(v, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    ASSERT_GE(parts.size(), 5u) << "a body and four wheels";
    int looked = 0;
    for (int frame = 0; frame < 60 * 4; ++frame) {
      follow->lookBack = frame >= 60 * 3;
      follow->EaseBoostWidening(20.0f, 1.0f);
      Frame();
      if (frame % 15) continue;
      ++looked;
      for (glm::vec2 window : {glm::vec2(1280, 720), glm::vec2(2520, 1080)})
        for (const auto& [o, r] : parts)
          EXPECT_FALSE(ShowsAnyOf(*camera, o->transform().WorldMatrix() * r->meshOffset, *r->mesh, window))
              << "car " << carNumber << " at " << window.x << "x" << window.y << " shows its own " << o->name()
              << (follow->lookBack ? " looking back" : "");
    }
    EXPECT_GE(looked, 16);
    follow->lookBack = false;
    Gm().LevelCompleted();
    for (int frame = 0; frame < 60 * 2; ++frame) {
      Frame();
      const glm::vec3 eye = Car().transform().InverseTransformPoint(camera->object().transform().WorldPosition());
      const glm::vec3 margin(camera->nearPlane + 0.2f);
      const bool inside = glm::all(glm::greaterThan(eye, lo - margin)) && glm::all(glm::lessThan(eye, hi + margin));
      EXPECT_FALSE(inside) << "car " << carNumber << ": the camera is left inside the car " << frame << " frames after the finish";
      if (inside) break;
    }
  }
}

TEST_F(RaceGuides, SettingsOpenFromThePausePanelAndTheBackKeyClosesOneScreenAtATime) {
  Enter(1, game::keys::kModeFree);
  ToTheStart();
  auto click = [&](const std::string& path) {
    mud::Object* o = engine.Find(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is shown";
    o->GetComponent<mud::ui::Button>()->Click();
    Frame();
  };
  PressKey("Escape");
  ASSERT_TRUE(Gm().isGamePaused);
  click("pausePanel/Panel/SettingsButton");
  ASSERT_TRUE(Shown("settingsPanel"));
  // The camera row of the settings, changed without leaving the race.
  click("settingsPanel/settingsCard/GAMEPage/CameraViewNext");
  EXPECT_EQ(store->GetInt(game::keys::kCameraView), 1);
  PressKey("Escape");
  EXPECT_FALSE(Shown("settingsPanel")) << "the back key closes the settings first";
  EXPECT_TRUE(Gm().isGamePaused) << "and leaves the race paused";
  PressKey("Escape");
  EXPECT_FALSE(Gm().isGamePaused);
  EXPECT_EQ(engine.Find("cam")->GetComponent<mud::vehicle::FollowCamera>()->view(), mud::vehicle::CameraView::ChaseFar);

  // Resumed by its button with the Controls screen up, the next pause opens on the pause panel itself.
  PressKey("Escape");
  click("pausePanel/Panel/ControlsButton");
  ASSERT_TRUE(Shown("controlsPanel"));
  EXPECT_EQ(TextOf("CameraKeys"), "V") << "the Controls screen lists the camera key";
  click("pausePanel/Panel/ResumeButton");
  EXPECT_FALSE(Gm().isGamePaused);
  PressKey("Escape");
  EXPECT_TRUE(Gm().isGamePaused);
  EXPECT_FALSE(Shown("controlsPanel"));
  EXPECT_FALSE(Shown("settingsPanel"));
}

// ---- the place in the field and the results -----------------------------------------------------------

// Stranded beside the route far up it, without a gate passed, the player is behind every rival that has
// passed one, however far along the route the car stands.
TEST_F(RaceGuides, APlayerStrandedBesideTheRouteFarUpItIsBehindTheRivalsThatPassedTheGates) {
  Enter(1, game::keys::kModeMultiPlayer);
  ToTheStart();
  const game::TrackGuide& guide = Guide();
  const float firstGateM = guide.gates().front().atM;
  auto rivalsPastTheFirstGate = [&] {
    for (int k = 1; k <= 3; ++k) {
      const glm::vec3 p = engine.Find("Opponent" + std::to_string(k))->transform().WorldPosition();
      if (guide.Locate({p.x, p.z}).distanceM < firstGateM + 5.0f) return false;
    }
    return true;
  };
  for (int i = 0; i < 60 * 40 && !rivalsPastTheFirstGate(); ++i) Frame();
  ASSERT_TRUE(rivalsPastTheFirstGate()) << "the rivals drive through the first checkpoint";
  // The car goes up the route 25 m to its right, outside every gate, to short of the finish.
  auto* car = Car().GetComponentInChildren<mud::vehicle::VehicleController>();
  const float untilM = guide.gates().back().atM - 80.0f;
  for (float d = Progress().playerAtM(); d < untilM; d += 4.0f) {
    const glm::vec2 off = guide.route().PointAt(d) + game::levels::RightOf(guide.route().ForwardAt(d)) * 25.0f;
    ASSERT_TRUE(car->PlaceOnGround({off.x, guide.RoadHeightAt(d) + 3.0f, off.y}, guide.route().HeadingAt(d) * kPi / 180.0f));
    Frame();
  }
  Run(0.2);
  ASSERT_FALSE(Gm().isLevelFailed) << "no rival is home yet";
  EXPECT_EQ(TextOf("gateCountText"), "GATE 0 / 4");
  EXPECT_GT(Progress().playerAtM(), untilM - 40.0f) << "the car stands far up the route";
  EXPECT_EQ(TextOf("positionText"), "POS 4/4");
}

// Where a result card's shown lines sit: inside the card, top to bottom without overlapping, above the
// buttons, and the card on the screen.
void ExpectCardLaidOut(mud::ui::UiSystem& ui, mud::Engine& engine, const std::string& panel, glm::vec2 screen) {
  const mud::Object* card = engine.Find(panel + "/Panel");
  ASSERT_TRUE(card);
  const auto cardRect = ui.ScreenRectOf(*card);
  ASSERT_TRUE(cardRect) << panel << " is shown";
  EXPECT_GE(cardRect->y, 0.0f) << panel;
  EXPECT_LE(cardRect->y + cardRect->w, screen.y) << panel << " runs off the screen";
  float below = cardRect->y, buttonsTop = cardRect->y + cardRect->w;
  for (const mud::Object* child : card->children()) {
    if (!child->activeInHierarchy()) continue;
    const auto r = ui.ScreenRectOf(*child);
    if (!r) continue;
    if (child->GetComponent<mud::ui::Button>()) {
      buttonsTop = std::min(buttonsTop, r->y);
      continue;
    }
    if (child->name() == "Title" || child->name() == "Accent") continue;
    EXPECT_GE(r->y + 0.5f, below) << panel << ": " << child->name() << " overlaps the line above it";
    EXPECT_GE(r->x, cardRect->x) << panel << ": " << child->name();
    EXPECT_LE(r->x + r->z, cardRect->x + cardRect->z) << panel << ": " << child->name();
    below = r->y + r->w;
  }
  EXPECT_LE(below, buttonsTop) << panel << ": the last line runs into the buttons";
  // Every word fits its line: a long name or heading must not run past the card.
  std::vector<const mud::Object*> stack{card};
  while (!stack.empty()) {
    const mud::Object* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    for (const mud::Object* c : o->children()) stack.push_back(c);
    const auto* t = o->GetComponent<mud::ui::Text>();
    const auto* rect = o->GetComponent<mud::ui::RectTransform>();
    if (!t || !rect || t->text.empty()) continue;
    size_t start = 0;
    for (size_t end = t->text.find('\n'); start <= t->text.size(); end = t->text.find('\n', start)) {
      const std::string line = t->text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_LE(ui.MeasureText(line, t->fontSize, t->bold).x, rect->computedRect.z + 1.0f)
          << panel << ": \"" << line << "\" overflows " << o->name();
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
}

// The player waits on the grid while the rivals race home: the failed card says who won, where everyone
// finished, and how far ahead they were.
TEST_F(RaceGuides, ALostRaceSaysWhoFinishedFirstAndWhereEachCarStood) {
  Enter(1, game::keys::kModeMultiPlayer);
  ToTheStart();
  for (int i = 0; i < 60 * 200 && !Gm().isLevelFailed; ++i) Frame();
  ASSERT_TRUE(Gm().isLevelFailed) << "a rival reaches the finish";
  for (int i = 0; i < 60 * 10 && !Shown("levelFailedPanel"); ++i) Frame();
  ASSERT_TRUE(Shown("levelFailedPanel"));
  Frame();
  // The first rival over the line, as its name tag names it.
  std::string winner;
  for (int k = 1; k <= 3; ++k)
    if (Gm().firstRivalHome.Get() == engine.Find("Opponent" + std::to_string(k))) winner = TextOf("OpponentName" + std::to_string(k));
  ASSERT_FALSE(winner.empty());
  std::string upper = winner;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/FailReasonText"), upper + " FINISHED FIRST");
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/ResultLevelText"), "LEVEL 1  CLOVER MEADOWS  \u00b7  RACE");
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/FailedHint"), "SO CLOSE - GIVE IT ANOTHER GO");
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/RacePositionRow/RacePositionValue"), "4 / 4");
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/Standing1/StandingName"), "1  " + upper);
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/Standing1/StandingGap"), "FINISHED");
  EXPECT_EQ(TextOf("levelFailedPanel/Panel/Standing4/StandingName"), "4  YOU");
  // The other rivals: those over the line by the time the card shows say so, then those still racing say how
  // far ahead of the player they are, in that order.
  bool racing = false;
  for (int k = 2; k <= 3; ++k) {
    const std::string gap = TextOf("levelFailedPanel/Panel/Standing" + std::to_string(k) + "/StandingGap");
    const bool ahead = gap.size() > 9 && gap.substr(gap.size() - 8) == " M AHEAD";
    EXPECT_TRUE(ahead || (gap == "FINISHED" && !racing)) << "standing " << k << ": " << gap;
    racing = racing || ahead;
  }
  EXPECT_TRUE(racing) << "a rival still on the track when the card shows";
  EXPECT_FALSE(Shown("levelFailedPanel/Panel/Standing5")) << "a line per car in the race, no more";
  ExpectCardLaidOut(ui, engine, "levelFailedPanel", screen);
}

struct ResultCase {
  const char* name;
  int level, mode;
  int countBefore;  // the mode's unlock count
  bool complete;    // else the clock runs out (time trial) or the car goes off the course
  const char* reason;
  const char* unlocked;
  bool standings;
  // What the completed card calls the clock's figure above YOUR TIME: the time left when the clock counted
  // down, else the level's allowance (the same on every run).
  const char* timeLabel;
};

class ResultCards : public RaceGuides, public testing::WithParamInterface<ResultCase> {};

TEST_P(ResultCards, SayWhatTheRaceWasAndFitTheirLines) {
  const ResultCase& c = GetParam();
  for (std::string_view key : {game::keys::kUnlockedSingleLevel, game::keys::kUnlockedMultiLevel, game::keys::kUnlockedTimeLevel})
    store->SetInt(key, c.countBefore);
  store->SetInt(game::keys::kRateUs, 1);
  Enter(c.level, c.mode);
  ToTheStart();
  if (c.complete) {
    Gm().LevelCompleted();
  } else if (c.mode == game::keys::kModeTimeTrial) {
    Gm().levelTime = 0.2f;
  } else {
    Gm().LevelFailed(game::GameManager::FailReason::LeftTheCourse);
  }
  const std::string panel = c.complete ? "levelCompletePanel" : "levelFailedPanel";
  for (int i = 0; i < 60 * 10 && !Shown(panel); ++i) Frame();
  ASSERT_TRUE(Shown(panel));
  Frame();
  if (c.complete) {
    EXPECT_EQ(Shown(panel + "/Panel/UnlockedText"), std::string(c.unlocked) != "");
    EXPECT_EQ(TextOf(panel + "/Panel/UnlockedText"), c.unlocked);
    EXPECT_EQ(TextOf(panel + "/Panel/TimeRow/TIMELabel"), c.timeLabel);
    EXPECT_TRUE(Shown(panel + "/Panel/YourTimeRow"));
  } else {
    EXPECT_EQ(TextOf(panel + "/Panel/FailReasonText"), c.reason);
  }
  EXPECT_EQ(Shown(panel + "/Panel/RacePositionRow"), c.standings);
  EXPECT_EQ(Shown(panel + "/Panel/Standing1"), c.standings);
  ExpectCardLaidOut(ui, engine, panel, screen);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ResultCards,
    testing::Values(ResultCase{"FreeFifthOpensTheNextLevelAndRaceMode", 5, game::keys::kModeFree, 5, true, "",
                               "LEVEL 6 UNLOCKED\nRACE MODE UNLOCKED", false, "TIME ALLOWED"},
                    ResultCase{"FreeReplayOpensNothing", 2, game::keys::kModeFree, 5, true, "", "", false, "TIME ALLOWED"},
                    // Six cars on the biggest field, the finishing order under the figures, and two openings.
                    ResultCase{"RaceWonOnTheBiggestField", 10, game::keys::kModeMultiPlayer, 10, true, "",
                               "TIME TRIAL MODE UNLOCKED", true, "TIME ALLOWED"},
                    ResultCase{"RaceFifthOpensTimeTrialAndTheNextLevel", 5, game::keys::kModeMultiPlayer, 5, true, "",
                               "LEVEL 6 UNLOCKED\nTIME TRIAL MODE UNLOCKED", true, "TIME ALLOWED"},
                    ResultCase{"TimeTrialFinishedInTime", 3, game::keys::kModeTimeTrial, 3, true, "", "LEVEL 4 UNLOCKED",
                               false, "TIME LEFT"},
                    ResultCase{"TimeTrialClockRunsOut", 3, game::keys::kModeTimeTrial, 3, false, "TIME RAN OUT", "", false, ""},
                    ResultCase{"RaceOffTheCourse", 8, game::keys::kModeMultiPlayer, 8, false, "OFF THE COURSE", "", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
