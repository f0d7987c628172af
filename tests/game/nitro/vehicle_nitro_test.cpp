// The nitro boost on a real race scene: GameManager with its nitro bar, effect objects and follow camera,
// the player car (rigid body, driving input, VehicleNitro, flames, sound) activated by the race start, and
// the real touch controls fed by keyboard events each frame. A stand-in for the car physics spends the push
// the nitro puts in the controls on the rigid body; a probe that steps after the nitro records every step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/bodies/rigid_body.h"
#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/store/store.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/race/game_manager.h"
#include "game/keys/store_keys.h"
#include "game/vehicles/car_controller.h"
#include "game/vehicles/vehicle_nitro.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "engine/view/camera_settings.h"
#include "packages/touchcontrols/touch_controls.h"

namespace game {
namespace {

using Mode = VehicleNitro::Mode;
constexpr float kStep = 1.0f / 120.0f;

// Stands for the looping nitro sound: plays while enabled.
class LoopingSound : public mud::Component {
public:
  std::string_view TypeName() const override { return "AudioSource"; }
};

// The car as the nitro sees it: a controller whose controls the driving input fills and whose push it spends
// on its rigid body, as the real car does, once per step after the nitro.
class PushedCar : public mud::vehicle::VehicleController {
public:
  float SpeedMps() const override { return 0.0f; }
  int CurrentGear() const override { return 1; }
  float EngineRpm() const override { return 0.0f; }
  void ResetCar() override {}
  void ResetToSafePoint() override {}

protected:
  void FixedUpdate() override {
    auto* body = object().GetComponent<mud::physics::RigidBody>();
    const mud::vehicle::DriveInput& c = driveInput();
    if (body && c.nitroKickMps > 0.0f) body->AddRelativeForce({0, 0, -c.nitroKickMps}, mud::physics::ForceMode::VelocityChange);
    if (body && c.nitroPushMps2 > 0.0f) body->AddRelativeForce({0, 0, -c.nitroPushMps2}, mud::physics::ForceMode::Acceleration);
    ClearNitroPush();
  }
};

struct StepRecord {
  bool boosting;
  float barAfter;
};

// Created after the car, so it steps after the nitro and sees each step's outcome.
class StepProbe : public mud::Component {
public:
  std::vector<StepRecord>* log = nullptr;

protected:
  void FixedUpdate() override {
    if (VehicleNitro* n = VehicleNitro::instance; n && n->nitroBar) log->push_back({n->nitroInput, n->nitroBar->value()});
  }
};

struct SceneSetup {
  Mode mode = Mode::Acceleration;
  float barStart = 100.0f;
  float gameStartTime = 1.0f;
  bool followCamera = false;  // the race's chase camera on `cam`, aimed by the race controller
};

class NitroRace : public ::testing::Test {
protected:
  void Build(SceneSetup setup = {}) {
    store = mud::Store::InMemory();
    store->SetInt(keys::kSelectedVehicle, 1);
    engine.SetService<mud::Store>(store.get());
    engine.SetService(&touch);
    engine.AddScene("Level 1", [this, setup](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::Object* canvas = mud::ui::CreateCanvas(s, "Canvas");
      mud::Object* bar = mud::ui::CreateSlider(canvas, "nitroBar", 0, 100, setup.barStart,
                                               mud::ui::Placement::Centered({400, 30}));
      mud::Object* nos = s.CreateObject("nosEffects");
      nos->SetActive(false);
      mud::Object* vignette = mud::ui::CreateImage(canvas, "nitroVignetteEffect", mud::ui::Placement::Fill(), {0, 0, 0, 0.4f});
      vignette->SetActive(false);
      mud::Object* startCamera = s.CreateObject("Start Camera");
      startCamera->AddComponent<mud::view::Camera>()->depth = 0;
      mud::Object* cam = s.CreateObject("cam");
      cam->AddComponent<mud::view::Camera>()->depth = 1;
      if (setup.followCamera) cam->AddComponent<mud::vehicle::FollowCamera>();

      // A car of another garage slot, never chosen: its flames must not be taken for the player's.
      mud::Object* other = s.CreateObject("Car 2");
      s.CreateObject("AfterBurner1", other);
      s.CreateObject("AfterBurner2", other);
      other->SetActive(false);

      mud::Object* car = s.CreateObject("Car 1");
      car->SetTag("Player");
      car->AddComponent<mud::physics::RigidBody>()->mass = 1200.0f;
      car->AddComponent<mud::vehicle::DrivingInput>();
      auto* nitro = car->AddComponent<VehicleNitro>();
      nitro->mode = setup.mode;
      car->AddComponent<PushedCar>();
      s.CreateObject("AfterBurner1", car);
      s.CreateObject("AfterBurner2", car);
      s.CreateObject("nitroSoundEffects", car)->AddComponent<LoopingSound>();
      car->SetActive(false);

      mud::Object* manager = s.CreateObject("GameManager");
      auto& race = *s.AddSystem<RaceContext>(s);
      auto* gm = manager->AddComponent<GameManager>(race);
      race.controllerRef = gm;
      gm->nitroBar = bar->GetComponent<mud::ui::Slider>();
      gm->nosEffects = nos;
      gm->nitroVignetteEffect = vignette;
      gm->cam = cam;
      gm->cars = {car, other};
      if (setup.followCamera) ConnectFollowCamera(*gm);
      gm->gameStartTime = setup.gameStartTime;

      s.CreateObject("Probe")->AddComponent<StepProbe>()->log = &steps;
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
    Frame(1.0 / 60);  // first frame: the race controller activates car 1
    ASSERT_NE(Nitro(), nullptr);
    steps.clear();
  }

  void Frame(double seconds) {
    input.BeginFrame();
    if (pendingKey != 0) input.InjectKey("Left Shift", pendingKey > 0);
    pendingKey = 0;
    touch.Update(input, static_cast<float>(seconds), {1920, 1080});
    engine.Frame(seconds);
  }
  void Run(double seconds, double frame) {
    const int frames = static_cast<int>(std::lround(seconds / frame));
    for (int i = 0; i < frames; ++i) Frame(frame);
  }
  void Press() { pendingKey = 1; }
  void Release() { pendingKey = -1; }

  VehicleNitro* Nitro() const { return VehicleNitro::instance; }
  mud::ui::Slider& Bar() const { return *engine.Find("nitroBar")->GetComponent<mud::ui::Slider>(); }
  mud::physics::RigidBody& Body() const { return *engine.Find("Car 1")->GetComponent<mud::physics::RigidBody>(); }
  mud::Object* CarObject(const char* path) const { return engine.Find(path); }
  bool Shown(const char* path) const { return engine.Find(path)->activeInHierarchy(); }
  float MainFov() const { return mud::view::Camera::Main(engine)->fieldOfViewDegrees; }

  // Runs of consecutive boosting steps: first step index and length.
  struct Run_ {
    size_t first;
    size_t length;
  };
  std::vector<Run_> BoostRuns() const {
    std::vector<Run_> runs;
    for (size_t i = 0; i < steps.size(); ++i) {
      if (!steps[i].boosting) continue;
      if (i == 0 || !steps[i - 1].boosting) runs.push_back({i, 0});
      ++runs.back().length;
    }
    return runs;
  }

  std::unique_ptr<mud::Store> store;  // outlives the engine
  mud::Engine engine;
  mud::input::InputState input;
  mud::touch::TouchControls touch;
  std::vector<StepRecord> steps;
  int pendingKey = 0;
};

TEST_F(NitroRace, TheActiveCarsOwnFlamesSoundAndTheControllersObjectsAreWired) {
  Build();
  VehicleNitro* n = Nitro();
  EXPECT_EQ(n->carAfterBurner1.Get(), engine.Find("Car 1/AfterBurner1"));
  EXPECT_EQ(n->carAfterBurner2.Get(), engine.Find("Car 1/AfterBurner2"));
  EXPECT_EQ(n->nitroSoundEffects.Get(), engine.Find("Car 1/nitroSoundEffects")->GetComponent<LoopingSound>());
  EXPECT_EQ(n->nitroBar.Get(), &Bar());
  EXPECT_EQ(n->nosEffects.Get(), engine.Find("nosEffects"));
  EXPECT_EQ(n->m_rigidbody.Get(), &Body());
  EXPECT_FALSE(Shown("Car 1/AfterBurner1")) << "flames are hidden at the start";
  EXPECT_FALSE(Shown("Car 1/AfterBurner2"));
}

// However frames and steps interleave, once the bar has run down a held control gets no boost until
// the bar is back at 20. Slow frames with several steps each were where the permission was never cleared.
class HeldFromFull : public NitroRace, public ::testing::WithParamInterface<double> {};

TEST_P(HeldFromFull, BoostsSixSecondsThenOnlyFromTwentyAfterEachRunDry) {
  const double frame = GetParam();
  Build();
  Press();
  Run(9.0, frame);
  const auto runs = BoostRuns();
  ASSERT_GE(runs.size(), 3u) << "a held control gives repeated short boosts after the first drain";
  EXPECT_EQ(runs[0].first, 0u);
  // 100 down to 10 at 15 per second: six seconds of steps.
  EXPECT_NEAR(static_cast<double>(runs[0].length), 6.0 * 120, 1.0);
  for (size_t r = 1; r < runs.size(); ++r) {
    const float before = steps[runs[r].first - 1].barAfter;
    EXPECT_GE(before, 20.0f) << "boost " << r << " started at " << before << " (frame " << frame << " s)";
    // The refill from just under 10 to 20 at 50 per second takes at least 0.2 s.
    const size_t gap = runs[r].first - (runs[r - 1].first + runs[r - 1].length);
    EXPECT_GE(gap, 23u) << "boost " << r;
  }
  for (const StepRecord& s : steps) EXPECT_GT(s.barAfter, 10.0f - 15.0f * kStep - 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, HeldFromFull,
                         ::testing::Values(1.0 / 240,  // a step every other frame
                                           1.0 / 60,   // two steps a frame
                                           1.0 / 15),  // eight steps a frame, the most one frame runs
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(std::lround(1.0 / info.param))) + "fps";
                         });

// Every way the player has to hold nitro reaches the boost: through the touch controls' nitro key into the
// car's controls.
struct NitroSource {
  const char* name;
  void (*set)(mud::input::InputState&, mud::touch::TouchControls&, bool down);
};

const NitroSource kSources[] = {
    {"LeftShift", [](mud::input::InputState& in, mud::touch::TouchControls&, bool d) { in.InjectKey("Left Shift", d); }},
    {"RightShift", [](mud::input::InputState& in, mud::touch::TouchControls&, bool d) { in.InjectKey("Right Shift", d); }},
    {"KeyN", [](mud::input::InputState& in, mud::touch::TouchControls&, bool d) { in.InjectKey("N", d); }},
    {"GamepadX",
     [](mud::input::InputState& in, mud::touch::TouchControls&, bool d) {
       in.SetGamepadConnected(true);
       in.InjectGamepadButton(mud::input::GamepadButton::X, d);
     }},
    {"HudButton", [](mud::input::InputState&, mud::touch::TouchControls& t, bool d) { t.SetVirtualKey("Nitro", d); }},
};

class NitroSources : public NitroRace, public ::testing::WithParamInterface<NitroSource> {};

TEST_P(NitroSources, HoldingBoostsAndLettingGoStops) {
  Build();
  auto frames = [this](int n, bool first, bool down) {
    for (int i = 0; i < n; ++i) {
      input.BeginFrame();
      if (first && i == 0) GetParam().set(input, touch, down);
      touch.Update(input, 1.0f / 60, {1920, 1080});
      engine.Frame(1.0 / 60);
    }
  };
  frames(30, true, true);
  EXPECT_TRUE(Nitro()->nitroInput);
  EXPECT_NEAR(Bar().value(), 100.0f - 15.0f * 0.5f, 0.3f);
  frames(5, true, false);
  EXPECT_FALSE(Nitro()->nitroInput);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NitroSources, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// A toggled nitro key, for a player who cannot hold one: one press boosts until the bar runs dry, then the
// key turns itself off, so the boost does not start again by itself once the bar has refilled.
TEST_F(NitroRace, AToggledKeyBoostsUntilTheBarRunsDryAndThenTurnsItselfOff) {
  Build();
  touch.SetLatching(mud::touch::key::kNitro, true);
  Press();
  Run(0.1, 1.0 / 60);
  Release();
  Run(3.0, 1.0 / 60);
  EXPECT_TRUE(Nitro()->nitroInput) << "boosting with the key let go";
  Run(4.0, 1.0 / 60);
  EXPECT_EQ(Nitro()->ranDryCount(), 1);
  EXPECT_FALSE(touch.GetKey(mud::touch::key::kNitro)) << "the key turned itself off when the bar ran dry";
  const size_t boosts = BoostRuns().size();
  Run(3.0, 1.0 / 60);
  EXPECT_GT(Bar().value(), 90.0f) << "the bar refills";
  EXPECT_EQ(BoostRuns().size(), boosts) << "and no boost starts again by itself";
  Press();
  Run(0.1, 1.0 / 60);
  Release();
  Run(0.5, 1.0 / 60);
  EXPECT_TRUE(Nitro()->nitroInput) << "the next press boosts again";
}

TEST_F(NitroRace, ReleasedAnEmptyBarIsFullAgainAfterTwoSeconds) {
  Build();
  Bar().SetValue(0.0f);
  Run(1.9, 1.0 / 60);
  EXPECT_NEAR(Bar().value(), 95.0f, 0.5f);
  Run(0.1, 1.0 / 60);
  EXPECT_NEAR(Bar().value(), 100.0f, 0.01f);
  for (const StepRecord& s : steps) EXPECT_FALSE(s.boosting);
}

// The frame loop's permission, seen alone: at time scale 0 no step runs, only the per-frame check.
struct PermissionCase {
  const char* name;
  float bar;
  bool before;
  bool after;
};
class Permission : public NitroRace, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permission, IsSetAtTwentyAndClearedBelowTen) {
  const PermissionCase c = GetParam();
  Build();
  engine.time().SetTimeScale(0.0f);
  Bar().SetValue(c.bar);
  Nitro()->haveNitro = c.before;
  Frame(1.0 / 60);
  EXPECT_EQ(Nitro()->haveNitro, c.after) << "bar " << c.bar;
  EXPECT_FLOAT_EQ(Bar().value(), c.bar) << "no step ran";
}

INSTANTIATE_TEST_SUITE_P(Thresholds, Permission,
                         ::testing::Values(PermissionCase{"GivenAtTwenty", 20.0f, false, true},
                                           PermissionCase{"NotGivenJustBelowTwenty", 19.9f, false, false},
                                           PermissionCase{"KeptBetweenTenAndTwenty", 15.0f, true, true},
                                           PermissionCase{"KeptAtTen", 10.0f, true, true},
                                           PermissionCase{"TakenJustBelowTen", 9.99f, true, false},
                                           PermissionCase{"GivenWellAboveTwenty", 50.0f, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One physics step with the control held or not.
struct StepCase {
  const char* name;
  float bar;
  bool haveNitro;
  bool held;
  bool boosts;
  bool haveNitroAfterStep;
};
class OneStep : public NitroRace, public ::testing::WithParamInterface<StepCase> {};

TEST_P(OneStep, BoostsOnlyWhileHeldWithNitroLeft) {
  const StepCase c = GetParam();
  Build();
  if (c.held) {
    Press();
    engine.time().SetTimeScale(0.0f);  // lets the key go down without a step
    Frame(1.0 / 60);
    engine.time().SetTimeScale(1.0f);
  }
  Bar().SetValue(c.bar);
  Nitro()->haveNitro = c.haveNitro;
  steps.clear();
  Frame(kStep);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].boosting, c.boosts);
  EXPECT_NEAR(steps[0].barAfter, c.bar + (c.boosts ? -15.0f : 50.0f) * kStep, 1e-3f);
  // The step that refuses a held boost for lack of nitro takes the permission away (the frame check after
  // it sees the refilled bar above 10 and would have kept it).
  if (c.held && !c.boosts) {
    EXPECT_EQ(Nitro()->haveNitro, c.haveNitroAfterStep);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneStep,
                         ::testing::Values(StepCase{"ExactlyTenDoesNotBoost", 10.0f, true, true, false, false},
                                           StepCase{"JustAboveTenBoosts", 10.2f, true, true, true, true},
                                           // the frame check gives the permission back
                                           StepCase{"HeldWithoutPermission", 50.0f, false, true, false, true},
                                           StepCase{"NotHeld", 50.0f, true, false, false, true},
                                           StepCase{"FullBarBoosts", 100.0f, true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NitroRace, EffectsShowOnlyWhileBoosting) {
  Build();
  auto* sound = engine.Find("Car 1/nitroSoundEffects")->GetComponent<LoopingSound>();
  Run(0.5, 1.0 / 60);
  for (const char* path : {"Car 1/AfterBurner1", "Car 1/AfterBurner2", "nosEffects", "nitroVignetteEffect"})
    EXPECT_FALSE(Shown(path)) << path;
  EXPECT_FALSE(sound->enabled());
  EXPECT_EQ(Nitro()->targetFieldOfView, 60.0f);

  Press();
  Run(0.5, 1.0 / 60);
  for (const char* path : {"Car 1/AfterBurner1", "Car 1/AfterBurner2", "nosEffects", "nitroVignetteEffect"})
    EXPECT_TRUE(Shown(path)) << path;
  EXPECT_TRUE(sound->enabled());
  EXPECT_TRUE(Nitro()->nitroInput);
  EXPECT_EQ(Nitro()->targetFieldOfView, 120.0f);
  EXPECT_FALSE(engine.Find("Car 2/AfterBurner1")->activeSelf() && engine.Find("Car 2")->activeSelf());

  Release();
  Run(0.1, 1.0 / 60);
  for (const char* path : {"Car 1/AfterBurner1", "Car 1/AfterBurner2", "nosEffects", "nitroVignetteEffect"})
    EXPECT_FALSE(Shown(path)) << path;
  EXPECT_FALSE(sound->enabled());
  EXPECT_FALSE(Nitro()->nitroInput);
}

// For a player who asked for less motion the boost flashes nothing over the screen; the car's own flames,
// the sound and the NITRO! line still say it is on.
TEST_F(NitroRace, ReduceMotionKeepsTheScreenFlashOutOfTheBoost) {
  static mud::view::CameraSettings settings;  // outlives the fixture's engine
  settings.reduceMotion = true;
  engine.SetService<mud::view::CameraSettings>(&settings);
  Build();
  Press();
  Run(0.5, 1.0 / 60);
  ASSERT_TRUE(Nitro()->nitroInput);
  EXPECT_FALSE(Shown("nitroVignetteEffect"));
  for (const char* path : {"Car 1/AfterBurner1", "Car 1/AfterBurner2", "nosEffects"}) EXPECT_TRUE(Shown(path)) << path;
}

TEST_F(NitroRace, AccelerationPushesAlongTheCarsOwnForwardAxisBelowMaxVelocity) {
  Build();
  // Facing +X: a quarter turn to the right of the -Z default.
  engine.Find("Car 1")->transform().localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
  const glm::vec3 forward = engine.Find("Car 1")->transform().Forward();
  ASSERT_NEAR(forward.x, 1.0f, 1e-4f);
  Press();
  Run(1.0, 1.0 / 60);
  // 1.5 m/s² for one second, whatever the mass.
  EXPECT_NEAR(glm::dot(Body().velocity(), forward), 1.5f, 0.02f);
  EXPECT_NEAR(glm::length(Body().velocity() - forward * glm::dot(Body().velocity(), forward)), 0.0f, 1e-4f);
}

TEST_F(NitroRace, AtMaxVelocityTheBoostDrainsAndShowsButAddsNoForce) {
  Build();
  const glm::vec3 forward = engine.Find("Car 1")->transform().Forward();
  Body().SetVelocity(forward * 50.0f);
  Press();
  Run(1.0, 1.0 / 60);
  EXPECT_NEAR(glm::length(Body().velocity()), 50.0f, 1e-3f);
  EXPECT_NEAR(Bar().value(), 85.0f, 0.2f);
  EXPECT_TRUE(Shown("Car 1/AfterBurner1"));
  EXPECT_TRUE(Shown("nitroVignetteEffect"));
}

TEST_F(NitroRace, ImpulseModeKicksOncePerPressAndNeverDrainsTheBar) {
  Build({Mode::Impulse, 40.0f});
  const glm::vec3 forward = engine.Find("Car 1")->transform().Forward();
  Press();
  Frame(1.0 / 60);
  EXPECT_NEAR(glm::dot(Body().velocity(), forward), 1.5f, 1e-4f);
  Run(1.0, 1.0 / 60);  // held: nothing further
  EXPECT_NEAR(glm::dot(Body().velocity(), forward), 1.5f, 1e-4f);
  Release();
  Frame(1.0 / 60);
  Press();
  Frame(1.0 / 60);
  EXPECT_NEAR(glm::dot(Body().velocity(), forward), 3.0f, 1e-4f);
  Release();
  Frame(1.0 / 60);
  Body().SetVelocity(forward * 50.0f);
  Press();
  Frame(1.0 / 60);
  EXPECT_NEAR(glm::length(Body().velocity()), 50.0f, 1e-4f) << "no kick at or above maxVelocity";
  EXPECT_FLOAT_EQ(Bar().value(), 40.0f) << "the impulse mode neither drains nor refills";
  EXPECT_FALSE(Shown("Car 1/AfterBurner1"));
  for (const StepRecord& s : steps) EXPECT_FALSE(s.boosting);
}

TEST_F(NitroRace, FieldOfViewWidensOnlyOnceTheRaceHasStartedAndTheFollowCameraIsOn) {
  Build({Mode::Acceleration, 100.0f, 1.0f, true});
  // Held still, so the chase camera's own speed widening stays out of the figures.
  auto Run = [this](double seconds, double frame) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / frame)); ++i) {
      Body().SetVelocity(glm::vec3(0.0f));
      Frame(frame);
    }
  };
  Press();
  Run(0.8, 1.0 / 60);  // before the start: no camera handed over
  EXPECT_FALSE(Nitro()->Cam);
  EXPECT_FLOAT_EQ(MainFov(), 60.0f);
  Run(1.0, 1.0 / 60);  // started, but the follow camera is still off
  EXPECT_EQ(Nitro()->Cam.Get(), engine.Find("cam"));
  EXPECT_FLOAT_EQ(MainFov(), 60.0f);
  Run(2.0, 1.0 / 60);  // 3.8 s: the follow camera is the main one and eases toward 120
  ASSERT_EQ(mud::view::Camera::Main(engine)->object().name(), "cam");
  EXPECT_GT(MainFov(), 90.0f);
  Run(1.0, 1.0 / 60);
  EXPECT_GT(MainFov(), 115.0f);
  EXPECT_LE(MainFov(), 120.0f);
  Release();
  Run(2.0, 1.0 / 60);
  EXPECT_LT(MainFov(), 62.0f);
}

// The chase camera widens the view with speed and the nitro eases it wider still: both on the one camera,
// neither erasing the other, and braking never narrows the view below its base.
TEST_F(NitroRace, SpeedWideningAndNitroEasingAddUpOnTheChaseCamera) {
  SceneSetup setup;
  setup.followCamera = true;
  Build(setup);
  const glm::vec3 forward = engine.Find("Car 1")->transform().Forward();
  float lowest = 1e9f;
  auto drive = [&](double seconds, float speedMps) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
      Body().SetVelocity(forward * speedMps);  // a steady speed, whatever the nitro pushes
      Frame(1.0 / 60);
      lowest = std::min(lowest, MainFov());
    }
  };
  drive(4.0, 30.0f);  // the chase camera is on from 3.5 s
  ASSERT_EQ(mud::view::Camera::Main(engine)->object().name(), "cam");
  drive(3.0, 30.0f);
  // 30 m/s widens the view by 0.3 degrees per m/s: 9 degrees over the base 60.
  EXPECT_NEAR(MainFov(), 69.0f, 0.5f) << "the speed widening holds without nitro";

  Press();
  drive(3.0, 30.0f);
  EXPECT_NEAR(MainFov(), 129.0f, 0.5f) << "the nitro's 60 degrees come on top of the speed's 9";
  Release();
  drive(3.0, 30.0f);
  EXPECT_NEAR(MainFov(), 69.0f, 0.5f);

  drive(3.0, 0.0f);  // braked to a stop
  EXPECT_NEAR(MainFov(), 60.0f, 0.1f);
  EXPECT_GE(lowest, 60.0f - 1e-3f) << "slowing down never narrows the view below its base";
}

TEST_F(NitroRace, TheStaticInstanceGoesWithItsComponent) {
  Build();
  ASSERT_NE(VehicleNitro::instance, nullptr);
  engine.Destroy(engine.Find("Car 1"));
  Frame(1.0 / 60);
  EXPECT_EQ(VehicleNitro::instance, nullptr);
  EXPECT_NO_FATAL_FAILURE(GameManager::instance->StartGame()) << "the hand-over finds no nitro and skips";
}

}  // namespace
}  // namespace game
