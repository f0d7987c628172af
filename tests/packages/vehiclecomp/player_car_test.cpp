// The player car as a scene drives it: input from the touch controls reaches the car every physics step,
// it gets going on terrain, rights itself on request, holds still while held, coasts when switched off,
// obeys the end-of-race override, and its wheels, engine note and chase camera follow it.
#include "packages/vehiclecomp/autopilot.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/engine_sound.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"

#include "engine/audio/audio.h"
#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/touchcontrols/touch_controls.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <functional>

namespace mud::vehicle {
namespace {

// Runs the player car inside a whole Engine, so keys injected into the input state travel through
// TouchControls and DrivingInput to PlayerCar and the RaycastCar it owns. Tests then read the
// result back from the written and applied controls, the chassis, the object's transform, the
// sound source or the camera. Build has to come before Drive or Position, because it loads the
// scene and sets the car pointer. The camera-only tests leave the car out and aim a FollowCamera
// at a still object instead.
constexpr double kFrame = 1.0 / 60.0;
// Not zero, so anything that takes the ground to be at y = 0 comes out a metre wrong.
constexpr float kGroundY = 1.0f;

// Flat ground at kGroundY, 400 m square, with an optional ridge across x in [ridgeX0, ridgeX1].
HeightGrid Ground(float ridgeHeight = 0.0f, float ridgeX0 = 0.0f, float ridgeX1 = 0.0f) {
  // 201 samples at 2 m cover -200 to 200 m on both axes.
  HeightGrid g;
  g.columns = g.rows = 201;
  g.cellSizeM = 2.0f;
  g.originM = {-200.0f, -200.0f};
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) {
      const float wx = -200.0f + x * 2.0f;
      // With the default arguments the condition holds only at x = 0 and adds nothing, so the
      // ground stays flat.
      g.heightsM.push_back(kGroundY + (wx >= ridgeX0 && wx <= ridgeX1 ? ridgeHeight : 0.0f));
    }
  return g;
}

// World height of the body centre with the wheels just touching, kGroundY included.
float RideHeight(const CarProfile& s) { return kGroundY + s.body.heightM * 0.5f + s.body.groundClearanceM; }

class PlayerCarTest : public testing::Test {
protected:
  // Registers the touch controls before a test can build its scene, so they are there when the
  // car's components start.
  void SetUp() override { engine.SetService(&touch); }

  // A race-like scene: physics, terrain, the car at the origin facing -Z, a chase camera.
  void Build(std::function<void(Scene&, Object& car)> extra = nullptr, HeightGrid grid = Ground()) {
    // The builder owns copies of extra and grid and reaches the profile through this, so it does
    // not depend on Build's parameters staying alive.
    engine.AddScene("S", [this, extra, grid](Engine&, Scene& s) -> BuildSteps {
      s.AddSystem<physics::PhysicsScene>();
      s.CreateObject("Ground")->AddComponent<physics::TerrainCollider>()->grid = grid;
      Object* car = s.CreateObject("Car");
      car->SetTag("Player");
      car->transform().localPosition = glm::vec3(0.0f, RideHeight(profile), 0.0f);
      auto* pc = car->AddComponent<PlayerCar>();
      pc->profile = profile;
      car->AddComponent<DrivingInput>();
      // Runs after PlayerCar and DrivingInput have been added, so extra can fetch them from the
      // object and finish setting them up.
      if (extra) extra(s, *car);
      co_return;
    });
    // The ASSERT macros return from the enclosing function, so this helper has to return void, and
    // a failure here leaves Build but not the test that called it.
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
    // A plain pointer to a component that the scene owns; it dangles once the car object is
    // destroyed.
    car = engine.Find("Car")->GetComponent<PlayerCar>();
    ASSERT_NE(car->car(), nullptr);
  }

  // Frames of input: `hold` names keys held for the whole run.
  void Drive(double seconds, std::initializer_list<const char*> hold = {}) {
    // Keys go down before the first frame and come up after the last. No frame runs between two
    // Drive calls, so a key named in both is down in each frame of both.
    for (const char* k : hold) input.InjectKey(k, true);
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      // The order matters: the touch controls digest the input first, the engine frame then uses
      // it, and BeginFrame moves the input state on only after both have seen it.
      touch.Update(input, static_cast<float>(kFrame), {1280, 720});
      engine.Frame(kFrame);
      input.BeginFrame();
    }
    for (const char* k : hold) input.InjectKey(k, false);
  }

  glm::vec3 Position() const { return car->object().transform().WorldPosition(); }

  Engine engine;
  input::InputState input;
  touch::TouchControls touch;
  // Copies the first car out of a list that is gone at the end of this line; a reference here
  // would dangle.
  CarProfile profile = LoadCarProfiles(MUDLARK_ASSETS_DIR "/cars.json").cars.front();
  PlayerCar* car = nullptr;
};

TEST_F(PlayerCarTest, FullThrottleOnTerrainGetsTheCarGoingAndTheObjectFollows) {
  Build();
  Drive(0.5);  // settle on the springs
  const glm::vec3 start = Position();
  Drive(5.0, {"W"});
  EXPECT_GT(car->SpeedMps(), 15.0f) << "five seconds of full throttle";
  EXPECT_GE(car->CurrentGear(), 2);
  EXPECT_GT(car->EngineRpm(), profile.engine.idleRpm);
  // At least 30 m in 5 seconds, read from the object's transform, so it also fails if the chassis
  // moves and the object stays behind.
  EXPECT_LT(Position().z, start.z - 30.0f) << "forward is -Z, and the transform follows the chassis";
  EXPECT_NEAR(Position().x, start.x, 1.5f) << "straight without steering";
  EXPECT_EQ(car->appliedControls().throttle, 1.0f);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE(car->WheelInContact(w)) << w;
}

TEST_F(PlayerCarTest, SteeringTurnsTheCarTheWayTheKeySays) {
  Build();
  Drive(0.5);
  Drive(2.0, {"W"});
  const float x0 = Position().x;
  // Yaw grows anticlockwise, so a right turn makes it smaller and the left turn afterwards makes
  // it larger again.
  const float yaw0 = car->car()->YawRadians();
  Drive(1.5, {"W", "D"});
  EXPECT_GT(Position().x, x0 + 3.0f) << "right is +X";
  const float yaw1 = car->car()->YawRadians();
  EXPECT_LT(yaw1, yaw0 - 0.5f) << "turned clockwise seen from above";
  // Measured against the yaw at the end of the right turn, not the starting one: the car has to
  // swing back, not merely stop turning.
  Drive(1.5, {"W", "A"});
  EXPECT_GT(car->car()->YawRadians(), yaw1 + 0.5f) << "and back left";
}

TEST_F(PlayerCarTest, SteeringAssistCapsTheLockAtSpeedButNotWhenSlowOrOnTheHandbrake) {
  Build();
  auto* in = car->object().GetComponent<DrivingInput>();
  // Steering at rest comes first, as the baseline that shows the full lock is available when speed
  // does not limit it.
  Drive(0.5, {"D"});
  EXPECT_FLOAT_EQ(in->lastWritten().steer, 1.0f) << "full lock at a standstill";
  Drive(6.0, {"W"});
  ASSERT_GT(car->SpeedMps(), 25.0f);
  Drive(0.3, {"W", "D"});
  // The value DrivingInput wrote after its cap, so the test sees the limit directly and need not
  // infer it from the car's path.
  const float capped = in->lastWritten().steer;
  EXPECT_LT(capped, 0.9f) << "fast: only what the tyres hold";
  EXPECT_GT(capped, 0.1f) << "but still a real turn";
  EXPECT_FALSE(car->car()->IsUpsideDown());
  // Only six frames, so the cap has to lift quickly when the handbrake comes on.
  Drive(0.1, {"W", "D", "Space"});
  EXPECT_FLOAT_EQ(in->lastWritten().steer, 1.0f) << "a handbrake turn gets the full lock";
  // With the assist off and the handbrake released, full lock at speed shows that the assist is
  // what set the cap.
  in->steerAssist = false;
  Drive(0.1, {"W", "D"});
  EXPECT_FLOAT_EQ(in->lastWritten().steer, 1.0f);
}

TEST_F(PlayerCarTest, ResetCarRightsAFlippedCar) {
  Build();
  Drive(0.3);
  // Roll it onto its roof a little above the ground and let it land there.
  car->car()->Reset(glm::vec3(5.0f, kGroundY + 1.2f, -4.0f), 0.7f);
  physics::PhysicsScene& ps = *engine.activeScene()->GetSystem<physics::PhysicsScene>();
  // The half turn is about the world's Z axis and comes after the yaw, so the flipped car's
  // heading need not be 0.7.
  ps.world().SetRotation(car->car()->Body(), glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)) * YawRotation(0.7f));
  Drive(0.4);
  ASSERT_TRUE(car->car()->IsUpsideDown());
  // The reset key does nothing while the game is paused (the pause panel covers the HUD's reset button too).
  engine.time().SetTimeScale(0.0f);
  Drive(0.1, {"R"});
  // A few more paused frames with the key up, to catch a reset that fires late.
  Drive(0.1);
  EXPECT_TRUE(car->car()->IsUpsideDown()) << "R while paused";
  engine.time().SetTimeScale(1.0f);
  // Read back from the overturned car, so the check asks that ResetCar keep whatever heading the
  // car really had.
  const float heading = car->car()->YawRadians();
  // No frame runs between this call and the next check, so ResetCar itself has to update the
  // transform as well as the chassis.
  car->ResetCar();
  EXPECT_GT(glm::dot(car->object().transform().Up(), glm::vec3(0, 1, 0)), 0.99f) << "the transform is upright at once";
  EXPECT_NEAR(car->car()->YawRadians(), heading, 0.05f) << "heading kept";
  Drive(1.5);
  EXPECT_FALSE(car->car()->IsUpsideDown());
  EXPECT_EQ(car->car()->WheelsInContact(), 4);
  EXPECT_NEAR(Position().x, 5.0f, 0.5f) << "righted where it lay";
  EXPECT_LT(car->car()->SpeedMps(), 0.5f);
}

TEST_F(PlayerCarTest, HeldCarStaysPutUnderFullThrottleAndDrivesOnceReleased) {
  Build();
  Drive(0.3);
  auto* rb = car->body();
  // Holding takes two switches: the controller is turned off and the body made kinematic. The next
  // test turns off only the controller, and there the car rolls on.
  car->SetEnabled(false);
  rb->SetKinematic(true);
  const glm::vec3 held = Position();
  Drive(3.0, {"W", "Right Shift"});
  EXPECT_LT(glm::length(Position() - held), 1e-3f);
  EXPECT_EQ(car->SpeedMps(), 0.0f);
  car->SetEnabled(true);
  rb->SetKinematic(false);
  // The same car and key as before, so the speed gained shows that neither switch leaves anything
  // behind.
  Drive(2.0, {"W"});
  EXPECT_GT(car->SpeedMps(), 5.0f);
}

TEST_F(PlayerCarTest, SwitchedOffControllerIgnoresInputAndSlowsDown) {
  Build();
  Drive(0.3);
  Drive(3.0, {"W"});
  const float fast = car->SpeedMps();
  ASSERT_GT(fast, 10.0f);
  car->SetEnabled(false);
  Drive(2.0, {"W"});
  EXPECT_LT(car->SpeedMps(), fast - 3.0f) << "coasting with a little brake, throttle ignored";
  EXPECT_EQ(car->appliedControls().throttle, 0.0f);
  // In RaycastCar a brake held at a standstill turns into reverse, so the light braking has to let
  // go once the car stops. The absolute value catches creep in either direction.
  Drive(8.0, {"W"});
  EXPECT_LT(std::fabs(car->SpeedMps()), 0.3f) << "comes to rest and does not back up";
}

TEST_F(PlayerCarTest, EndOfRaceOverrideWritesFullLeftLockAndBrakesWhateverIsHeld) {
  bool completed = false;
  Build();
  auto* in = car->object().GetComponent<DrivingInput>();
  // Captured by reference, so setting completed further down switches the override on without
  // assigning the function again.
  in->overrideActive = [&] { return completed; };
  // The return value decides who drives. This one fills in half steer and then declines, so its
  // numbers must be dropped in favour of the held keys, which give more than 0.9.
  in->autopilot = [](VehicleControls& c) {
    c = VehicleControls{0.5f, 1.0f, 0.0f, 0.0f, true};
    return false;  // declines: the player's keys drive
  };
  Drive(2.0, {"W", "D"});
  EXPECT_GT(in->lastWritten().steer, 0.9f);
  EXPECT_EQ(in->lastWritten().throttle, 1.0f);

  // A table of what the player and the autopilot might be doing when the level completes.
  // The nitro control is not the override's: it stays what the player holds (the nitro's rules run on).
  struct Case {
    const char* name;
    std::initializer_list<const char*> keys;
    bool autopilotDrives;
    // The nitro expected in the result. The autopilot below asks for it in each case, yet it is
    // expected only where the player holds the key.
    bool nitro;
  };
  const Case cases[] = {{"nothing held", {}, false, false},
                        {"full throttle right", {"W", "D"}, false, false},
                        {"brake, handbrake and nitro", {"S", "Space", "Left Shift"}, false, true},
                        {"autopilot driving", {"W"}, true, false}};
  completed = true;
  for (const Case& c : cases) {
    // Copied into the lambda by value, as the function stays installed after this iteration ends.
    bool pilot = c.autopilotDrives;
    in->autopilot = [pilot](VehicleControls& out) {
      out = VehicleControls{1.0f, 1.0f, 0.0f, 0.0f, true};
      return pilot;
    };
    for (const char* k : c.keys) input.InjectKey(k, true);
    // Six frames are enough: the override has to write its values outright, not ease towards them.
    Drive(0.1);
    const VehicleControls w = in->lastWritten();
    EXPECT_EQ(w.steer, -1.0f) << c.name;
    EXPECT_EQ(w.throttle, 0.0f) << c.name;
    EXPECT_EQ(w.brake, 1.0f) << c.name;
    EXPECT_EQ(w.handbrake, 1.0f) << c.name;
    EXPECT_EQ(w.nitro, c.nitro) << c.name;
    EXPECT_EQ(car->appliedControls().steer, -1.0f) << c.name << ": the car got it too";
    for (const char* k : c.keys) input.InjectKey(k, false);
  }
}

TEST_F(PlayerCarTest, WheelObjectsFollowTheWheels) {
  Build([](Scene& s, Object& carObject) {
    auto* pc = carObject.GetComponent<PlayerCar>();
    for (int i = 0; i < 4; ++i) {
      Object* w = s.CreateObject("Wheel" + std::to_string(i), &carObject);
      // The index must match the order of Wheels() and hardpointsLocal, since the checks below
      // compare the three by the same i.
      pc->wheelObjects[i] = w;
    }
  });
  Drive(1.0);
  const CarTuning& t = car->car()->Tuning();
  for (int i = 0; i < 4; ++i) {
    Object* w = engine.Find("Wheel" + std::to_string(i));
    const glm::vec3 local = w->transform().localPosition;
    // Suspension travel moves a wheel only up and down in the car's frame, so the sideways
    // position must match the hardpoint almost exactly.
    EXPECT_NEAR(local.x, t.hardpointsLocal[i].x, 1e-4f) << i;
    EXPECT_LT(local.y, t.hardpointsLocal[i].y) << i << " hangs below its hardpoint";
    // Compares the drawn wheel with the simulated one in world space, which also covers the parent
    // car's transform.
    EXPECT_NEAR(glm::length(w->transform().WorldPosition() - car->car()->Wheels()[i].centerWorld), 0.0f, 0.1f) << i;
  }
  Drive(1.0, {"D"});
  const glm::vec3 frontFwd = engine.Find("Wheel0")->transform().localRotation * glm::vec3(0, 0, -1);
  // The sideways part of the wheel's forward direction is the sine of its steer angle, so 0.1 asks
  // for about 6 degrees.
  EXPECT_GT(frontFwd.x, 0.1f) << "the front wheel turns right with the steering";
}

TEST_F(PlayerCarTest, EngineNoteRisesWithTheRevs) {
  audio::AudioDevice::Options opts;
  // Needs no sound hardware; the device still reports the source's pitch, gain and playing state,
  // which is what gets checked.
  opts.forceSilent = true;
  audio::AudioDevice device(opts);
  // Has to come before Build, so that the engine sound finds a device when the scene loads.
  engine.SetService(&device);
  Build([](Scene&, Object& c) { c.AddComponent<EngineSound>(); });
  auto* sound = car->object().GetComponent<EngineSound>();
  ASSERT_TRUE(device.IsValid(sound->source()));
  EXPECT_TRUE(device.IsPlaying(sound->source()));
  Drive(0.5);
  const float idle = device.Pitch(sound->source());
  Drive(0.6, {"W"});
  EXPECT_GT(device.Pitch(sound->source()), idle * 1.3f);
  EXPECT_GT(device.Gain(sound->source()), sound->idleGain);
  const audio::SourceId source = sound->source();  // the component is gone after the destroy
  engine.Destroy(&car->object());
  // Exactly one frame, enough for the destroy to take effect. The fixture's car pointer is stale
  // by now, and Drive does not touch it.
  Drive(kFrame);
  EXPECT_FALSE(device.IsValid(source)) << "the loop goes with the car";
}

TEST_F(PlayerCarTest, ChaseCameraSitsBehindAboveAndClearsARidge) {
  // A 6 m ridge across the track 20 m ahead; the car drives over it.
  Build(
      [](Scene& s, Object& c) {
        Object* cam = s.CreateObject("cam");
        cam->AddComponent<view::Camera>();
        cam->AddComponent<FollowCamera>()->target = &c;
      },
      Ground(0.0f));
  Object* camObject = engine.Find("cam");
  auto* follow = camObject->GetComponent<FollowCamera>();
  Drive(0.5);
  const glm::vec3 cam = camObject->transform().WorldPosition();
  EXPECT_GT(cam.z, Position().z + 4.0f) << "behind (+Z) a car facing -Z";
  EXPECT_GT(cam.y, Position().y + 1.5f) << "and above it";
  const glm::vec3 view = camObject->transform().Forward();
  EXPECT_LT(view.z, -0.8f) << "looking the way the car faces";
  // Taken while the car stands still, so the later widening is measured from the resting view.
  const float fov0 = camObject->GetComponent<view::Camera>()->fieldOfViewDegrees;
  Drive(4.0, {"W"});
  EXPECT_GT(camObject->GetComponent<view::Camera>()->fieldOfViewDegrees, fov0 + 2.0f) << "wider with speed";
  const float back = glm::length(camObject->transform().WorldPosition() - Position());
  EXPECT_GT(back, 6.5f) << "and farther back";
  // ... but only by the pull-back it means: the easing does not leave it trailing further as speed grows.
  const float meant = glm::length(glm::vec2(follow->distanceMeters + follow->maxExtraDistanceMeters, follow->heightMeters));
  EXPECT_LT(back, meant + 1.0f) << "at " << car->SpeedMps() << " m/s";
}

// A still target on the given ground with a chase camera "cam" on it, settled for half a second.
void SettleCameraOn(Engine& engine, HeightGrid ground) {
  engine.AddScene("S", [ground](Engine&, Scene& s) -> BuildSteps {
    s.AddSystem<physics::PhysicsScene>();
    s.CreateObject("Ground")->AddComponent<physics::TerrainCollider>()->grid = ground;
    Object* target = s.CreateObject("Target");
    target->transform().localPosition = glm::vec3(0.0f, kGroundY + 0.8f, 0.0f);
    Object* cam = s.CreateObject("cam");
    cam->AddComponent<view::Camera>();
    cam->AddComponent<FollowCamera>()->target = target;
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  // 30 frames are half a second; the target never moves, so the camera has only its own easing to
  // finish.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
}

TEST(FollowCameraTerrain, StaysAboveAHillBetweenItAndTheCar) {
  Engine engine;
  // A wall of ground 4 m high just behind the target (z in [2, 6]).
  HeightGrid g = Ground();
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) {
      const float wz = -200.0f + z * 2.0f;
      // Samples lie 2 m apart, so this raises the rows at z = 2, 4 and 6 across the whole width,
      // and the camera cannot get round the wall sideways.
      if (wz >= 2.0f && wz <= 6.0f) g.heightsM[z * g.columns + x] = kGroundY + 4.0f;
    }
  SettleCameraOn(engine, g);
  const glm::vec3 cam = engine.Find("cam")->transform().WorldPosition();
  const glm::vec3 look = engine.Find("cam")->GetComponent<FollowCamera>()->lookPointWorld();
  // The sight line from the camera to the look point passes above the ridge top at z = 2..6.
  for (float z : {2.0f, 4.0f, 6.0f}) {
    // Fraction of the way from the camera to the look point at this z. With the camera at z = 10
    // and the look point at 0, z = 4 gives 0.6, and the line's height is mixed in that proportion.
    const float s = (cam.z - z) / (cam.z - look.z);
    const float lineY = glm::mix(cam.y, look.y, s);
    EXPECT_GT(lineY, kGroundY + 4.0f) << "at z " << z;
  }
}

TEST(FollowCameraSettings, PlayerDistanceAndFieldOfViewMoveTheRestingCamera) {
  // A parked target on flat ground; the camera settles where it means to be for each setting.
  struct Case {
    float distanceScale, fov;
  } cases[] = {{1.0f, 60.0f}, {1.4f, 75.0f}, {0.7f, 50.0f}};
  float restingBack[3] = {}, restingFov[3] = {};
  for (int i = 0; i < 3; ++i) {
    Engine engine;
    view::CameraSettings settings{cases[i].distanceScale, cases[i].fov};
    // Set before the scene loads, so the camera sees the player's settings from its first frame.
    engine.SetService<view::CameraSettings>(&settings);
    SettleCameraOn(engine, Ground());
    const Object* cam = engine.Find("cam");
    restingBack[i] = glm::length(cam->transform().WorldPosition() - engine.Find("Target")->transform().WorldPosition());
    restingFov[i] = cam->GetComponent<view::Camera>()->fieldOfViewDegrees;
    EXPECT_NEAR(restingFov[i], cases[i].fov, 0.01f) << "at rest the view is the player's base field of view";
  }
  // Compares ratios instead of metres, so retuning the camera's base distance does not break the
  // test. The first case, at scale 1.0, is the reference.
  EXPECT_NEAR(restingBack[1] / restingBack[0], 1.4f, 0.05f);
  EXPECT_NEAR(restingBack[2] / restingBack[0], 0.7f, 0.05f);
}

TEST_F(PlayerCarTest, AutopilotNeedsALineAndThenDrivesTheCarAlongIt) {
  std::string error;
  Build();
  // The scene has a car but no AutopilotRoute yet, so the call must refuse and name the racing
  // line in its error.
  EXPECT_FALSE(SetPlayerAutopilot(engine, true, error));
  EXPECT_NE(error.find("racing line"), std::string::npos);

  // An engine with no scene at all, so there is no player car to find; the call must return false
  // here too.
  Engine other;
  std::string noCar;
  EXPECT_FALSE(SetPlayerAutopilot(other, true, noCar));

  // A straight line ahead of the car, then round to the right.
  auto line = std::make_shared<ai::RacingLine>(ai::RacingLine::Through(
      {{0, kGroundY, 0}, {0, kGroundY, -60}, {20, kGroundY, -100}, {60, kGroundY, -110}}, false));
  // Added to the scene while it is running, so the route is looked up when the autopilot is
  // switched on, not when the scene loads.
  engine.activeScene()->CreateObject("Route")->AddComponent<AutopilotRoute>()->line = line;
  ASSERT_TRUE(SetPlayerAutopilot(engine, true, error)) << error;
  EXPECT_TRUE(PlayerAutopilotOn(engine));
  // No keys are held, so whatever speed the car gains comes from the autopilot.
  Drive(6.0);
  EXPECT_GT(car->SpeedMps(), 8.0f);
  EXPECT_LT(Position().z, -40.0f);
  // Project gives the sideways distance from the line, so the check works on the bend as well as
  // on the straight.
  EXPECT_LT(std::fabs(line->Project(Position()).lateralMeters), 3.0f) << "on the line";
  ASSERT_TRUE(SetPlayerAutopilot(engine, false, error));
  EXPECT_FALSE(PlayerAutopilotOn(engine));
}

// A race scene holds one car object per car the player may pick and shows only one: the log line counts the
// shown cars as the ones following the line, not every car object that got a driver.
struct AutopilotLogCase {
  const char* name;
  bool playerShown;
  int hiddenCars;
  const char* line;
};

class AutopilotLog : public PlayerCarTest, public testing::WithParamInterface<AutopilotLogCase> {};

TEST_P(AutopilotLog, CountsTheShownCarsApartFromTheHiddenOnes) {
  const AutopilotLogCase& c = GetParam();
  Build([&c](Scene& s, Object&) {
    s.CreateObject("Route")->AddComponent<AutopilotRoute>()->line = std::make_shared<ai::RacingLine>(
        ai::RacingLine::Through({{0, kGroundY, 0}, {0, kGroundY, -60}, {0, kGroundY, -120}}, false));
    for (int i = 0; i < c.hiddenCars; ++i) {
      Object* other = s.CreateObject("Other" + std::to_string(i));
      other->AddComponent<PlayerCar>();
      other->AddComponent<DrivingInput>();
      other->SetActive(false);
    }
  });
  car->object().SetActive(c.playerShown);
  Log::ClearRecent();
  std::string error;
  ASSERT_TRUE(SetPlayerAutopilot(engine, true, error)) << error;
  EXPECT_TRUE(Log::Contains(c.line)) << testing::PrintToString(Log::Recent());
}

INSTANTIATE_TEST_SUITE_P(
    Cars, AutopilotLog,
    testing::Values(AutopilotLogCase{"OneCarShown", true, 0, "autopilot on: 1 shown player car follows the racing line"},
                    AutopilotLogCase{"OneShownOfSix", true, 5,
                                     "autopilot on: 1 shown player car follows the racing line; 5 hidden ones take "
                                     "it once shown"},
                    AutopilotLogCase{"NoneShownYet", false, 1,
                                     "autopilot on: no player car shown yet; 2 hidden ones take it once shown"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::vehicle
