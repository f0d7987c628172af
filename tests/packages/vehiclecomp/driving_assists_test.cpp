// The player's driving assists: what each may and may not change in the car's controls (a table of the
// pure blend), how much of the line's steering each strength gives, and the car itself driven on a loop with
// no key pressed: strong steering and the held throttle keep it on the line, steering alone never moves it,
// and brake assist slows a car held flat out into the bend where the planner brakes.
#include "packages/vehiclecomp/driving_assists.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/player_car.h"

#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/input/input_state.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/touchcontrols/touch_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace mud::vehicle {
namespace {

// ---- the blend

struct BlendCase {
  const char* name;
  DrivingAssists assists;
  VehicleControls player;
  AssistPlan plan;
  VehicleControls expected;
};

AssistPlan Plan(float steer, float throttle, float brake, float gapM = 0.0f) {
  AssistPlan p;
  p.valid = true;
  p.steer = steer;
  p.throttle = throttle;
  p.brake = brake;
  p.gapM = gapM;
  p.halfWidthM = 4.0f;
  return p;
}

AssistPlan Lost() {  // the planner is backing off a wall, or has no line
  AssistPlan p = Plan(-1.0f, 0.0f, 1.0f);
  p.valid = false;
  return p;
}

VehicleControls Controls(float steer, float throttle, float brake, float handbrake = 0.0f, bool nitro = false) {
  VehicleControls c;
  c.steer = steer;
  c.throttle = throttle;
  c.brake = brake;
  c.handbrake = handbrake;
  c.nitro = nitro;
  return c;
}

const float kStrongOnLine = SteeringShare(3, 0.0f, 4.0f);
const float kLightOnLine = SteeringShare(1, 0.0f, 4.0f);

const BlendCase kBlends[] = {
    // No assist: the player's controls, exactly.
    {"NoneLeavesEverything", {}, Controls(0.3f, 0.7f, 0.0f, 1.0f, true), Plan(-0.8f, 0.2f, 0.9f),
     Controls(0.3f, 0.7f, 0.0f, 1.0f, true)},
    // Steering: the steer is drawn toward the plan by its share; nothing else moves, handbrake and nitro included.
    {"StrongSteeringTakesMostOfTheLine", {3}, Controls(0.0f, 0.4f, 0.0f, 1.0f, true), Plan(-0.6f, 1.0f, 0.5f),
     Controls(-0.6f * kStrongOnLine, 0.4f, 0.0f, 1.0f, true)},
    {"LightSteeringLeavesThePlayerMostOfIt", {1}, Controls(0.8f, 0.0f, 0.0f), Plan(-0.2f, 0.0f, 0.0f),
     Controls(0.8f + kLightOnLine * (-0.2f - 0.8f), 0.0f, 0.0f)},
    {"SteeringAtTheEdgeIsAllTheLines", {3}, Controls(0.5f, 1.0f, 0.0f), Plan(-0.4f, 1.0f, 0.0f, 4.0f),
     Controls(-0.4f, 1.0f, 0.0f)},
    {"SteeringNeverAcceleratesAStandingCar", {3}, Controls(0.0f, 0.0f, 0.0f), Plan(0.3f, 1.0f, 0.0f),
     Controls(0.3f * kStrongOnLine, 0.0f, 0.0f)},
    {"SteeringWithNoPlanLeavesThePlayers", {3}, Controls(0.5f, 1.0f, 0.0f), Lost(), Controls(0.5f, 1.0f, 0.0f)},
    // Brake assist: more brake and no throttle while the planner brakes; otherwise nothing, never more throttle.
    {"BrakeAssistBrakesWhereThePlannerBrakes", {0, true}, Controls(0.2f, 1.0f, 0.1f, 0.0f, true), Plan(-0.5f, 0.0f, 0.7f),
     Controls(0.2f, 0.0f, 0.7f, 0.0f, true)},
    {"BrakeAssistKeepsTheHarderBrakeOfThePlayer", {0, true}, Controls(0.0f, 0.0f, 1.0f), Plan(0.0f, 0.0f, 0.4f),
     Controls(0.0f, 0.0f, 1.0f)},
    {"BrakeAssistNeverAccelerates", {0, true}, Controls(0.0f, 0.2f, 0.0f), Plan(0.0f, 1.0f, 0.0f),
     Controls(0.0f, 0.2f, 0.0f)},
    {"BrakeAssistWithNoPlanDoesNothing", {0, true}, Controls(0.0f, 1.0f, 0.0f), Lost(), Controls(0.0f, 1.0f, 0.0f)},
    // Auto throttle: the throttle held unless the player brakes; steering and brakes stay the player's.
    {"AutoThrottleHoldsTheThrottle", {0, false, true}, Controls(-0.3f, 0.0f, 0.0f, 1.0f), Lost(),
     Controls(-0.3f, 1.0f, 0.0f, 1.0f)},
    {"AutoThrottleLetsGoWhenThePlayerBrakes", {0, false, true}, Controls(0.0f, 0.0f, 0.6f), Plan(0.0f, 1.0f, 0.0f),
     Controls(0.0f, 0.0f, 0.6f)},
    {"AutoThrottleGivesWayToTheBrakeAssist", {0, true, true}, Controls(0.0f, 0.0f, 0.0f), Plan(0.0f, 0.0f, 0.8f),
     Controls(0.0f, 0.0f, 0.8f)},
    {"EveryAssistTogether", {3, true, true}, Controls(0.0f, 0.0f, 0.0f, 0.0f, true), Plan(0.5f, 1.0f, 0.0f),
     Controls(0.5f * kStrongOnLine, 1.0f, 0.0f, 0.0f, true)},
};

class Blend : public testing::TestWithParam<BlendCase> {};

TEST_P(Blend, ChangesOnlyWhatItsAssistMay) {
  const BlendCase& c = GetParam();
  const VehicleControls out = ApplyAssists(c.assists, c.player, c.plan);
  EXPECT_NEAR(out.steer, c.expected.steer, 1e-5f);
  EXPECT_FLOAT_EQ(out.throttle, c.expected.throttle);
  EXPECT_FLOAT_EQ(out.brake, c.expected.brake);
  EXPECT_FLOAT_EQ(out.handbrake, c.expected.handbrake);
  EXPECT_EQ(out.nitro, c.expected.nitro);
  EXPECT_EQ(out.nitroPushMps2, 0.0f) << "the nitro's push is the rules' own";
}

INSTANTIATE_TEST_SUITE_P(Assists, Blend, testing::ValuesIn(kBlends), [](const auto& info) { return std::string(info.param.name); });

// More of the line's steering the farther the car is from it, and more for a stronger assist at every
// distance; off gives none, strong gives all of it at the edge.
TEST(SteeringShare, GrowsWithStrengthAndWithTheDistanceFromTheLine) {
  const float half = 4.0f;
  for (float gap : {0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 8.0f}) {
    EXPECT_EQ(SteeringShare(0, gap, half), 0.0f) << gap;
    for (int s = 1; s < kMaxSteeringAssist; ++s) EXPECT_LT(SteeringShare(s, gap, half), SteeringShare(s + 1, gap, half)) << gap;
  }
  for (int s = 1; s <= kMaxSteeringAssist; ++s) {
    float last = -1.0f;
    for (float gap : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}) {
      const float share = SteeringShare(s, gap, half);
      EXPECT_GE(share, last) << "strength " << s << " at " << gap << " m";
      last = share;
    }
    EXPECT_EQ(SteeringShare(s, 0.5f, half), SteeringShare(s, 0.0f, half)) << "near the line the floor holds";
    EXPECT_EQ(SteeringShare(s, 20.0f, half), SteeringShare(s, half, half)) << "beyond the edge as at it";
    EXPECT_EQ(SteeringShare(s, -3.0f, half), SteeringShare(s, 3.0f, half)) << "either side alike";
  }
  EXPECT_EQ(SteeringShare(3, half, half), 1.0f);
  EXPECT_EQ(SteeringShare(9, 0.0f, half), SteeringShare(3, 0.0f, half)) << "a strength past strong is strong";
  EXPECT_EQ(SteeringShare(-2, 0.0f, half), 0.0f);
}

// ---- the car on a loop

constexpr double kFrame = 1.0 / 60.0;
constexpr float kGroundY = 1.0f;
constexpr float kRadiusM = 70.0f;

HeightGrid Flat() {
  HeightGrid g;
  g.columns = g.rows = 201;
  g.cellSizeM = 2.0f;
  g.originM = {-200.0f, -200.0f};
  g.heightsM.assign(static_cast<size_t>(g.columns) * g.rows, kGroundY);
  return g;
}

// A loop to the left from the car's place: the car starts on it, facing along it.
std::shared_ptr<const ai::RacingLine> Loop() {
  std::vector<ai::Waypoint> points;
  for (int i = 0; i < 48; ++i) {
    const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 48.0f;
    ai::Waypoint w;
    w.positionWorld = {-kRadiusM + kRadiusM * std::cos(a), kGroundY, -kRadiusM * std::sin(a)};
    w.widthMeters = 10.0f;
    points.push_back(w);
  }
  return std::make_shared<const ai::RacingLine>(std::move(points), true);
}

class AssistedCar : public testing::Test {
protected:
  void SetUp() override { engine.SetService(&touch); }
  // A scene of its own each time, so one test can compare runs.
  void Build(DrivingAssists assists) {
    const std::string name = "S" + std::to_string(builds_++);
    engine.AddScene(name, [this, assists](Engine&, Scene& s) -> BuildSteps {
      s.AddSystem<physics::PhysicsScene>();
      s.CreateObject("Ground")->AddComponent<physics::TerrainCollider>()->grid = Flat();
      Object* car = s.CreateObject("Car");
      car->transform().localPosition = glm::vec3(0.0f, kGroundY + profile.body.heightM * 0.5f + profile.body.groundClearanceM, 0.0f);
      car->AddComponent<PlayerCar>()->profile = profile;
      auto* in = car->AddComponent<DrivingInput>();
      in->assists = assists;
      in->assistLine = line;
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately(name));
    car = engine.Find("Car")->GetComponent<PlayerCar>();
    ASSERT_NE(car->car(), nullptr);
  }
  // Frames with `hold` held; the largest distance from the line on the way.
  float Drive(double seconds, std::initializer_list<const char*> hold = {}) {
    float worst = 0.0f;
    for (const char* k : hold) input.InjectKey(k, true);
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      touch.Update(input, static_cast<float>(kFrame), {1280, 720});
      engine.Frame(kFrame);
      input.BeginFrame();
      worst = std::max(worst, line->Project(car->object().transform().WorldPosition()).gapMeters);
    }
    for (const char* k : hold) input.InjectKey(k, false);
    return worst;
  }
  float Along() const { return line->Project(car->object().transform().WorldPosition()).distanceMeters; }

  Engine engine;
  input::InputState input;
  touch::TouchControls touch;
  CarProfile profile = LoadCarProfiles(MUDLARK_ASSETS_DIR "/cars.json").cars.front();
  std::shared_ptr<const ai::RacingLine> line = Loop();
  PlayerCar* car = nullptr;
  int builds_ = 0;
};

TEST_F(AssistedCar, StrongSteeringAndAutoThrottleDriveTheLoopWithNoKeyPressed) {
  Build({3, false, true});
  Drive(0.5);
  const float worst = Drive(20.0);
  EXPECT_LT(worst, 5.0f) << "the car stays on the track's width all the way round";
  EXPECT_GT(car->object().GetComponent<DrivingInput>()->lastPlan().halfWidthM, 4.0f);
  EXPECT_GT(std::fabs(car->SpeedMps()), 8.0f) << "and keeps going";
}

TEST_F(AssistedCar, WithoutTheAssistsTheSameHandsOffCarStandsStill) {
  Build({});
  Drive(5.0);
  EXPECT_LT(std::fabs(car->SpeedMps()), 0.5f);
  EXPECT_FALSE(car->object().GetComponent<DrivingInput>()->lastPlan().valid) << "no assist, no planning";
}

TEST_F(AssistedCar, SteeringAloneNeverMovesTheCar) {
  Build({3});
  Drive(5.0);
  EXPECT_LT(std::fabs(car->SpeedMps()), 0.5f);
}

// Held flat out round the loop (auto throttle) with strong steering: brake assist brakes where the planner
// would, so the same car goes round slower than without it, and never with the throttle and brake together.
TEST_F(AssistedCar, BrakeAssistBrakesForTheBendThatTheThrottleAloneWouldTakeFlatOut) {
  struct Run {
    DrivingAssists assists;
    float topSpeedMps = 0.0f;
    int brakingSteps = 0;
  } runs[] = {{{3, false, true}}, {{3, true, true}}};
  for (Run& r : runs) {
    Build(r.assists);
    Drive(0.5);
    for (int i = 0; i < 60 * 20; ++i) {
      Drive(kFrame);
      const VehicleControls& c = car->object().GetComponent<DrivingInput>()->lastWritten();
      r.topSpeedMps = std::max(r.topSpeedMps, car->SpeedMps());
      if (c.brake > 0.0f) ++r.brakingSteps;
      ASSERT_FALSE(c.brake > 0.0f && c.throttle > 0.0f) << "the assists never press both pedals";
    }
  }
  EXPECT_EQ(runs[0].brakingSteps, 0) << "auto throttle alone never brakes";
  EXPECT_GT(runs[1].brakingSteps, 0) << "brake assist does";
  EXPECT_LT(runs[1].topSpeedMps, runs[0].topSpeedMps - 0.5f) << runs[1].topSpeedMps << " vs " << runs[0].topSpeedMps;
}

}  // namespace
}  // namespace mud::vehicle
