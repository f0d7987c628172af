// The player's car, stepped headlessly at 120 Hz: top speed and gears against its data, holding still on
// a slope, cornering over bumps without rolling, resets, the held state, reverse, handbrake, nitro, the
// terrain fast path for wheel rays and determinism.
#include "packages/vehicle/raycast_car.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

namespace mud::vehicle {
namespace {

// Steps RaycastCar inside a bare PhysicsWorld and compares its motion with limits taken from the
// car profiles. Time moves in pairs of calls, the car's FixedUpdate and then world.Step, with the
// same fixed step for both. Wheels get their ground either from PlaneGround, handed to the car as
// its raycaster, or from a heightfield that Scene puts in the world. Profiles are loaded once and
// shared by const reference, while worlds and cars are built afresh for each test or run, so no
// motion leaks from one to another.
constexpr float kDt = 1.0f / 120.0f;
// Built during static initialisation, so Cars() must not be called from an initialiser that runs
// before this one.
const std::string kCarsPath = std::string(MUDLARK_ASSETS_DIR) + "/cars.json";

// The local static loads the file on the first call and lives until the process ends, so
// references into it, such as a fixture's profile member, stay valid. The tests index it with
// fixed numbers up to 5, so the list needs at least six cars.
const std::vector<CarProfile>& Cars() {
  static const std::vector<CarProfile> cars = LoadCarProfiles(kCarsPath).cars;
  return cars;
}

// GoogleTest wants parameter names made of letters and digits and unique within a suite, so "Car
// X-2" becomes "CarX2". Two cars whose names differ only in spaces or punctuation would collide.
std::string CarName(const testing::TestParamInfo<size_t>& info) {
  std::string name;
  // The cast below matters because isalnum is undefined for negative char values, which bytes of
  // non-ASCII names can be.
  for (char ch : Cars()[info.param].name)
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}

// Endless flat ground at y = 0 for the wheels only: long runs that would leave any heightfield.
class PlaneGround final : public WheelRaycaster {
public:
  // Intersects the segment with the plane by its heights. From y = 0.5 down to y = -0.3, t is 0.5
  // / 0.8 = 0.625, so a vertical ray of 0.8 m reports a hit after 0.5 m. The body argument is
  // ignored because there is nothing here but the plane.
  std::optional<RayHit> Cast(const glm::vec3& from, const glm::vec3& to, BodyId) override {
    if (to.y > 0.0f) return std::nullopt;
    RayHit hit;
    // A ray that starts at or under the ground hits at its own start. That branch also avoids 0 /
    // 0 for a segment lying in the plane; past it, from.y is positive and to.y is not, so the
    // divisor is positive.
    const float t = from.y <= 0.0f ? 0.0f : from.y / (from.y - to.y);
    hit.pointWorld = from + (to - from) * t;
    hit.distanceMeters = glm::length(to - from) * t;
    return hit;
  }
};

// Samples height(x, z) on a square grid centred on the world origin. A size of 129 at 2 m gives
// half = 128, so the samples run from -128 to 128 m on both axes.
HeightGrid Grid(int size, float spacing, auto height) {
  HeightGrid g;
  g.columns = g.rows = size;
  g.cellSizeM = spacing;
  const float half = (size - 1) * spacing * 0.5f;
  g.originM = {-half, -half};
  // Rows of constant z are the outer loop and x runs fastest, so a sample sits at z * columns + x.
  // Swapping the loops would transpose the ground, turning Slope's climb along z into one along x.
  for (int z = 0; z < size; ++z)
    for (int x = 0; x < size; ++x) g.heightsM.push_back(height(x * spacing - half, z * spacing - half));
  return g;
}

HeightGrid Flat() {
  return Grid(129, 2.0f, [](float, float) { return 0.0f; });
}

// Rises towards -Z (a car at yaw 0 faces uphill).
HeightGrid Slope(float degrees) {
  // Metres of climb per metre travelled: 10 degrees gives about 0.176, so the ground stands about
  // 8.5 m high at z = -48 and passes through y = 0 at the origin, where the slope test puts its
  // car.
  const float rise = std::tan(glm::radians(degrees));
  return Grid(97, 1.0f, [rise](float, float z) { return -z * rise; });
}

// Washboard bumps up to ±0.18 m a few metres apart, on a gentle swell.
HeightGrid Bumps() {
  return Grid(513, 1.0f, [](float x, float z) {
    return 0.12f * (std::sin(x * 0.9f) * std::cos(z * 0.7f) + 0.5f * std::sin(x * 0.31f + z * 0.47f));
  });
}

struct Scene {
  PhysicsWorld world;
  explicit Scene(const HeightGrid& ground) {
    HeightfieldDef def;
    def.grid = ground;
    // The wheel state test expects this id back in groundUserId, which tells terrain from other
    // things under a wheel.
    def.userId = 1;
    world.CreateHeightfield(def);
  }
};

// Body-centre height that puts the car's wheels just on flat ground at y.
float RideHeight(const CarProfile& profile) { return profile.body.heightM * 0.5f + profile.body.groundClearanceM; }

// The car must read its controls before the world steps, so that what it does with them takes part
// in that same step. The same controls are handed in again on each step.
void Drive(RaycastCar& car, PhysicsWorld& world, const VehicleControls& c, float seconds) {
  // Rounds instead of truncating: a quotient that lands a hair under 48 would otherwise lose a
  // step. A duration of kDt gives exactly one step.
  const int steps = static_cast<int>(std::lround(seconds / kDt));
  for (int i = 0; i < steps; ++i) {
    car.FixedUpdate(c, kDt);
    world.Step(kDt);
  }
}

// Cosine of the lean angle: 1 upright, 0 on its side, -1 on the roof.
float UpDot(const RaycastCar& car) { return glm::dot(car.UpWorld(), glm::vec3(0.0f, 1.0f, 0.0f)); }

// The parameter is an index into Cars(). Each alias of this class names a suite of its own, so it
// needs its own INSTANTIATE_TEST_SUITE_P line to run.
class EachCar : public testing::TestWithParam<size_t> {
protected:
  const CarProfile& Profile() const { return Cars()[GetParam()]; }
};

// --------------------------------------------------------------------------------------- top speed and gears

using TopSpeedTest = EachCar;

TEST_P(TopSpeedTest, FullThrottleReachesTopSpeedShiftingUpThroughEveryGear) {
  PhysicsWorld world;
  PlaneGround ground;
  RaycastCar car(world, Profile(), glm::vec3(0.0f, RideHeight(Profile()), 0.0f), 0.0f, 5, &ground);
  // A second without input lets the springs settle before anything is measured.
  Drive(car, world, VehicleControls{}, 1.0f);
  VehicleControls c;
  c.throttle = 1.0f;
  // Starts from the gear after settling. The expected list begins at 1, so a car idling with no
  // input must already sit in first.
  std::vector<int> gears{car.Gear()};
  float fastest = 0.0f;
  // Stepped by hand for a minute instead of through Drive, because gear, revs and speed have to be
  // seen on each step.
  for (int i = 0; i < 60 * 120; ++i) {
    car.FixedUpdate(c, kDt);
    world.Step(kDt);
    // Records changes only, so a gearbox that hunts shows up as 1, 2, 1, 2 and fails the
    // comparison with 1, 2, 3 and so on.
    if (car.Gear() != gears.back()) gears.push_back(car.Gear());
    fastest = std::max(fastest, car.ForwardSpeedMps());
    ASSERT_LE(car.EngineRpm(), Profile().engine.redlineRpm + 1.0f);
  }
  // For a car listed at 180 km/h this is 50 m/s: it must end within 1 m/s of that and never pass
  // 50.5 on the way.
  const float topMps = Profile().topSpeedKmh / 3.6f;
  EXPECT_NEAR(car.ForwardSpeedMps(), topMps, 0.02f * topMps);
  EXPECT_LE(fastest, topMps * 1.01f);
  std::vector<int> expected;
  for (int g = 1; g <= car.GearCount(); ++g) expected.push_back(g);
  EXPECT_EQ(gears, expected) << "one upshift at a time, no hunting";
  // Ties the gearing to the top speed: a last gear that is too long would reach the same speed at
  // low revs.
  EXPECT_GT(car.EngineRpm(), 0.9f * Profile().engine.redlineRpm);
}

// Range leaves out its end, so this runs cars 0 to 5.
INSTANTIATE_TEST_SUITE_P(Cars, TopSpeedTest, testing::Range<size_t>(0, 6), CarName);

// --------------------------------------------------------------------------------------- ground surfaces

// Track for x < 0, the given surface for x >= 0: the same car on the same flat ground, a lane apart.
SurfaceMap HalfAndHalf(GroundSurface offTrack) {
  // Captures the surface by value, as the returned map outlives this call. The boundary x = 0
  // itself counts as off the track.
  return [offTrack](float x, float) { return x < 0.0f ? kTrackSurface : offTrack; };
}

struct SurfaceRun {
  float topMps = 0.0f;        // after a long full-throttle run
  float coastLostMps = 0.0f;  // speed lost in 3 s of coasting from 25 m/s
  float slideLostMps = 0.0f;  // speed lost in 1 s of a handbrake slide from 25 m/s
};

SurfaceRun RunOn(const CarProfile& profile, float laneX, GroundSurface offTrack) {
  PhysicsWorld world;
  PlaneGround ground;
  RaycastCar car(world, profile, glm::vec3(laneX, RideHeight(profile), 0.0f), 0.0f, 5, &ground);
  car.SetSurfaceMap(HalfAndHalf(offTrack));
  Drive(car, world, VehicleControls{}, 1.0f);
  VehicleControls full;
  full.throttle = 1.0f;
  SurfaceRun r;
  Drive(car, world, full, 40.0f);
  r.topMps = car.ForwardSpeedMps();
  // Up to 25 m/s on the track half, then onto the lane under test at that speed.
  auto launch = [&] {
    car.Reset(glm::vec3(-50.0f, RideHeight(profile), 0.0f), 0.0f);
    // A car that cannot reach 25 m/s in a minute has a fault of its own: fail rather than wait for ever.
    for (int step = 0; car.ForwardSpeedMps() < 25.0f; ++step) {
      if (step > 120 * 60) {
        ADD_FAILURE() << "never reached 25 m/s, at " << car.ForwardSpeedMps() << " m/s after a minute";
        break;
      }
      Drive(car, world, full, kDt);
    }
    const glm::vec3 v = car.VelocityMps();
    world.SetTransform(car.Body(), car.Position() + glm::vec3(laneX + 50.0f, 0.0f, 0.0f), car.Rotation());
    world.SetLinearVelocity(car.Body(), v);
    return car.ForwardSpeedMps();
  };
  float start = launch();
  Drive(car, world, VehicleControls{}, 3.0f);
  r.coastLostMps = start - car.ForwardSpeedMps();
  start = launch();
  VehicleControls slide;
  slide.handbrake = 1.0f;
  slide.steer = 0.6f;
  Drive(car, world, slide, 1.0f);
  r.slideLostMps = start - car.SpeedMps();
  return r;
}

using SurfaceTest = EachCar;

TEST_P(SurfaceTest, GrassCostsTopSpeedCoastingAndSlidingSpeed) {
  // Same map as the grass run; only the lane differs, so the comparison isolates the surface.
  const SurfaceRun track = RunOn(Profile(), -50.0f, kGrassSurface);
  const SurfaceRun grass = RunOn(Profile(), 50.0f, kGrassSurface);
  std::printf("%-14s top %.1f / %.1f km/h  coast-3s %.1f / %.1f km/h  slide-1s %.1f / %.1f km/h\n",
              Profile().name.c_str(), track.topMps * 3.6f, grass.topMps * 3.6f, track.coastLostMps * 3.6f,
              grass.coastLostMps * 3.6f, track.slideLostMps * 3.6f, grass.slideLostMps * 3.6f);
  const float topMps = Profile().topSpeedKmh / 3.6f;
  EXPECT_NEAR(track.topMps, topMps, 0.02f * topMps) << "the track half drives as if there were no map";
  // About three quarters of the track's top speed; the weakest car (least power for its weight) loses most.
  EXPECT_GT(grass.topMps, 0.55f * track.topMps);
  // With a track top speed of 50 m/s, the grass run must end between 27.5 and 41 m/s.
  EXPECT_LT(grass.topMps, 0.82f * track.topMps);
  EXPECT_GT(grass.coastLostMps, 1.8f * track.coastLostMps);
  EXPECT_GT(grass.slideLostMps, 1.2f * track.slideLostMps);
}

// Compares final positions exactly, without tolerance, so looking up the track surface must not
// alter even the last bit of the result.
TEST(SurfaceMapTest, TrackEverywhereDrivesExactlyAsNoMap) {
  auto run = [](bool withMap) {
    PhysicsWorld world;
    PlaneGround ground;
    const CarProfile& profile = Cars()[1];
    RaycastCar car(world, profile, glm::vec3(0.0f, RideHeight(profile), 0.0f), 0.0f, 5, &ground);
    if (withMap) car.SetSurfaceMap([](float, float) { return kTrackSurface; });
    VehicleControls c;
    c.throttle = 1.0f;
    c.steer = 0.3f;
    Drive(car, world, c, 5.0f);
    // Adds a slide, so the comparison covers locked wheels as well as gripping ones.
    c.handbrake = 1.0f;
    Drive(car, world, c, 1.0f);
    return car.Position();
  };
  EXPECT_EQ(run(false), run(true));
}

INSTANTIATE_TEST_SUITE_P(Cars, SurfaceTest, testing::Range<size_t>(0, 6), CarName);

// --------------------------------------------------------------------------------------- holding on a slope

enum class Hold { Handbrake, Held, NoInput };

struct SlopeCase {
  size_t car;
  Hold hold;
  float yaw;  // 0 faces uphill, π downhill, π/2 across
};

class SlopeHoldTest : public testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeHoldTest, StaysPutWithoutJitter) {
  const SlopeCase& sc = GetParam();
  const CarProfile& profile = Cars()[sc.car];
  Scene scene(Slope(10.0f));
  // The slope passes through y = 0 here, so the flat-ground ride height applies; the extra 0.1 m
  // lets the car drop onto its springs.
  RaycastCar car(scene.world, profile, glm::vec3(0.0f, RideHeight(profile) + 0.1f, 0.0f), sc.yaw);
  car.SetHeld(sc.hold == Hold::Held);
  VehicleControls c;
  c.handbrake = sc.hold == Hold::Handbrake ? 1.0f : 0.0f;
  if (sc.hold == Hold::Held) c.throttle = 1.0f;  // held means held, whatever the pedal
  Drive(car, scene.world, c, 2.0f);
  // Stops here if a wheel hangs free, since the stillness measured below would then mean little.
  ASSERT_EQ(car.WheelsInContact(), 4);
  const glm::vec3 settled = car.Position();
  float fastest = 0.0f;
  for (int i = 0; i < 4 * 120; ++i) {
    car.FixedUpdate(c, kDt);
    scene.world.Step(kDt);
    // The peak speed catches a car that trembles about one spot, which the net displacement would
    // miss.
    fastest = std::max(fastest, car.SpeedMps());
  }
  EXPECT_LT(glm::length(car.Position() - settled), 0.01f);
  EXPECT_LT(fastest, 0.02f) << "no jitter";
}

// Six cars, three ways of holding and three headings make 54 cases.
std::vector<SlopeCase> SlopeCases() {
  std::vector<SlopeCase> cases;
  for (size_t car = 0; car < 6; ++car)
    for (Hold hold : {Hold::Handbrake, Hold::Held, Hold::NoInput})
      for (float yaw : {0.0f, glm::pi<float>(), glm::half_pi<float>()}) cases.push_back({car, hold, yaw});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cars, SlopeHoldTest, testing::ValuesIn(SlopeCases()), [](const auto& info) {
  const SlopeCase& c = info.param;
  const char* hold = c.hold == Hold::Handbrake ? "Handbrake" : c.hold == Hold::Held ? "Held" : "NoInput";
  // Works because SlopeCases uses just three yaws: exactly 0, about 3.14 and about 1.57. Another
  // heading would need a name of its own, or two cases could share one.
  const char* facing = c.yaw == 0.0f ? "Uphill" : c.yaw > 3.0f ? "Downhill" : "Across";
  // CarName reads only the parameter, so the index given with it does not matter.
  return CarName({c.car, 0}) + hold + facing;
});

// --------------------------------------------------------------------------------------- cornering over bumps

using CorneringTest = EachCar;

TEST_P(CorneringTest, HardCorneringOverBumpsDoesNotRollTheCar) {
  // Built once and reused for each car, as the grid holds 513 x 513 samples.
  static const HeightGrid bumps = Bumps();
  Scene scene(bumps);
  // Starting at z = 200 and facing -Z leaves about 456 m of ground ahead, and the extra 0.4 m
  // clears the highest bump.
  RaycastCar car(scene.world, Profile(), glm::vec3(0.0f, RideHeight(Profile()) + 0.4f, 200.0f), 0.0f);
  VehicleControls c;
  c.throttle = 1.0f;
  // Ends at 22 m/s or after 15 seconds, whichever comes first; the assertion after the loop
  // rejects a car that ran out of time while still slow.
  for (int i = 0; i < 15 * 120 && car.ForwardSpeedMps() < 22.0f; ++i) {
    car.FixedUpdate(c, kDt);
    scene.world.Step(kDt);
  }
  ASSERT_GT(car.ForwardSpeedMps(), 20.0f) << "must corner at speed";
  // Full lock one way, then the other, on the throttle.
  float leastUpright = 1.0f;
  c.throttle = 0.8f;
  for (int i = 0; i < 9 * 120; ++i) {
    // Integer division switches sides every 360 steps, or 3 seconds: steps 0 to 359 steer right,
    // 360 to 719 left, 720 to 1079 right.
    c.steer = (i / 360) % 2 == 0 ? 1.0f : -1.0f;
    car.FixedUpdate(c, kDt);
    scene.world.Step(kDt);
    leastUpright = std::min(leastUpright, UpDot(car));
    ASSERT_FALSE(car.IsUpsideDown()) << "at " << i * kDt << " s";
  }
  // 0.7 is the cosine of about 45.6 degrees.
  EXPECT_GT(leastUpright, 0.7f) << "leaned more than 45 degrees";
  EXPECT_GT(car.ForwardSpeedMps(), 5.0f) << "still driving forwards: it slid, it did not spin";
}

INSTANTIATE_TEST_SUITE_P(Cars, CorneringTest, testing::Range<size_t>(0, 6), CarName);

// --------------------------------------------------------------------------------------- resets

class ResetTest : public testing::Test {
protected:
  // The members must stay in this order, as the car is built from the scene and the profile.
  // Destruction runs backwards, so the car goes while its world still exists.
  Scene scene{Flat()};
  const CarProfile& profile = Cars()[2];
  RaycastCar car{scene.world, profile, glm::vec3(0.0f, RideHeight(profile), 0.0f), 0.0f};
};

TEST_F(ResetTest, ResetPutsAnUpsideDownCarUprightAtThePlaceAndHeading) {
  // Roll it onto its roof and let it land.
  scene.world.SetTransform(car.Body(), glm::vec3(0.0f, 2.0f, 0.0f),
                           glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f)));
  Drive(car, scene.world, VehicleControls{}, 0.4f);
  ASSERT_TRUE(car.IsUpsideDown());
  EXPECT_EQ(car.WheelsInContact(), 0);

  const glm::vec3 target(10.0f, RideHeight(profile) + 0.2f, -5.0f);
  car.Reset(target, 1.0f);
  // Checked before any further step, so Reset has to take effect at once and not on the next
  // update.
  EXPECT_FALSE(car.IsUpsideDown());
  EXPECT_GT(UpDot(car), 0.9999f);
  EXPECT_NEAR(car.YawRadians(), 1.0f, 1e-4f);
  EXPECT_LT(glm::length(car.Position() - target), 1e-4f);
  // The car was falling and landing just before, so this shows that the old velocity is gone.
  EXPECT_FLOAT_EQ(car.SpeedMps(), 0.0f);
  EXPECT_EQ(car.Gear(), 1);
  Drive(car, scene.world, VehicleControls{}, 2.0f);
  EXPECT_EQ(car.WheelsInContact(), 4);
  EXPECT_GT(UpDot(car), 0.999f);
  // Compares x and z only, because the car was placed 0.2 m high and sinks onto its springs.
  EXPECT_LT(glm::length(glm::vec2(car.Position().x - 10.0f, car.Position().z + 5.0f)), 0.02f);
}

TEST_F(ResetTest, RightInPlaceKeepsHeadingAndLiftsClearOfTheGround) {
  // The quarter turn about -Z lays the car on its right side. It is applied before the yaw of 0.7,
  // so the heading survives the roll.
  scene.world.SetTransform(car.Body(), glm::vec3(3.0f, 1.0f, 4.0f),
                           YawRotation(0.7f) * glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, -1.0f)));
  Drive(car, scene.world, VehicleControls{}, 0.3f);
  car.RightInPlace();
  EXPECT_GT(UpDot(car), 0.9999f);
  // Wider than in the Reset test, since falling for 0.3 seconds may twist the car a little.
  EXPECT_NEAR(car.YawRadians(), 0.7f, 0.05f);
  EXPECT_NEAR(car.Position().y, RideHeight(profile) + 0.5f, 0.02f);
  Drive(car, scene.world, VehicleControls{}, 2.0f);
  EXPECT_EQ(car.WheelsInContact(), 4);
}

TEST_F(ResetTest, ResetToSafePointReturnsToTheLastGoodPlace) {
  VehicleControls c;
  c.throttle = 0.5f;
  // Driving from z = 0 towards -Z, which is why the recorded point must have a clearly negative z.
  Drive(car, scene.world, c, 3.0f);
  const SafePoint safe = car.LastSafePoint();
  EXPECT_LT(safe.positionWorld.z, -3.0f) << "recorded while driving";
  EXPECT_LT(glm::length(safe.positionWorld - car.Position()), 8.0f);
  // Launched upside down into the air, far away: no safe point is taken there.
  scene.world.SetTransform(car.Body(), glm::vec3(50.0f, 20.0f, 50.0f),
                           glm::angleAxis(glm::pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f)));
  // Half a second of free fall from 20 m drops the car only about 1.2 m, so it is still in the air
  // and upside down.
  Drive(car, scene.world, c, 0.5f);
  EXPECT_LT(glm::length(car.LastSafePoint().positionWorld - safe.positionWorld), 1e-4f);
  car.ResetToSafePoint();
  EXPECT_GT(UpDot(car), 0.9999f);
  // Leaves room for the reset to place the car somewhat above the recorded point.
  EXPECT_LT(glm::length(car.Position() - safe.positionWorld), 0.5f);
  EXPECT_NEAR(car.YawRadians(), safe.yawRadians, 1e-4f);
}

// --------------------------------------------------------------------------------------- held, reverse, handbrake, nitro

class DrivingTest : public testing::Test {
protected:
  Scene scene{Flat()};
  const CarProfile& profile = Cars()[0];
  RaycastCar car{scene.world, profile, glm::vec3(0.0f, RideHeight(profile), 0.0f), 0.0f};
  void Run(const VehicleControls& c, float seconds) { Drive(car, scene.world, c, seconds); }
};

TEST_F(DrivingTest, HeldCarDoesNotMoveWhateverTheControlsThenDrivesWhenReleased) {
  car.SetHeld(true);
  Run(VehicleControls{}, 1.0f);
  const glm::vec3 start = car.Position();
  VehicleControls c;
  c.throttle = 1.0f;
  c.nitro = true;
  c.nitroPushMps2 = 5.0f;  // a held car takes no push, steady or at once
  c.nitroKickMps = 1.0f;
  c.steer = 1.0f;
  Run(c, 3.0f);
  EXPECT_LT(glm::length(car.Position() - start), 0.005f);
  EXPECT_EQ(car.Gear(), 0);
  // Gear 0 is neutral, so the throttle still raises the revs though nothing reaches the wheels.
  EXPECT_GT(car.EngineRpm(), 2.0f * profile.engine.idleRpm) << "revving in neutral on the start line";

  car.SetHeld(false);
  // Clears the nitro so that the speed gained after release comes from the engine alone; the
  // throttle stays at 1.
  c.nitro = false;
  c.nitroPushMps2 = c.nitroKickMps = 0.0f;
  c.steer = 0.0f;
  Run(c, 2.0f);
  EXPECT_GE(car.Gear(), 1);
  EXPECT_GT(car.ForwardSpeedMps(), 5.0f);
}

TEST_F(DrivingTest, BrakeAtAStandstillReversesAndThrottleDrivesOffAgain) {
  VehicleControls c;
  c.throttle = 1.0f;
  Run(c, 2.0f);
  ASSERT_GT(car.ForwardSpeedMps(), 5.0f);
  c = VehicleControls{};
  c.brake = 1.0f;
  // The brake is held through two runs: first it slows the car in a forward gear, then, once the
  // car has stopped, the same control drives it backwards.
  Run(c, 1.0f);
  EXPECT_GE(car.Gear(), 1) << "still braking, not yet reversing";
  Run(c, 3.0f);
  EXPECT_EQ(car.Gear(), -1);
  EXPECT_LT(car.ForwardSpeedMps(), -2.0f);
  c = VehicleControls{};
  c.throttle = 1.0f;
  Run(c, 3.0f);
  EXPECT_GE(car.Gear(), 1);
  EXPECT_GT(car.ForwardSpeedMps(), 2.0f);
}

TEST_F(DrivingTest, HandbrakeLocksTheRearAndSwingsTheTail) {
  // The same corner entry with and without the handbrake.
  auto turnedBy = [&](float handbrake) {
    // Both runs start from the same reset and the same 4 seconds of throttle, so they enter the
    // corner alike and only the handbrake differs.
    car.Reset(glm::vec3(0.0f, RideHeight(profile), 100.0f), 0.0f);
    VehicleControls c;
    c.throttle = 1.0f;
    Run(c, 4.0f);
    c.throttle = 0.0f;
    c.steer = 0.5f;
    c.handbrake = handbrake;
    const float yaw0 = car.YawRadians();
    float rearSlip = 0.0f;
    for (int i = 0; i < 60; ++i) {
      car.FixedUpdate(c, kDt);
      scene.world.Step(kDt);
      // Keeps the peak over the half second, as the slip at the last step could already be
      // falling.
      rearSlip = std::max(rearSlip, car.Wheels()[kRearLeft].slip);
    }
    // Yaw grows anticlockwise, so the start minus the end is positive for a right turn. The
    // remainder wraps it into -π to π: from -3.1 to 3.1 the raw difference of -6.2 becomes about
    // 0.08.
    return std::pair{std::remainder(yaw0 - car.YawRadians(), 2.0f * glm::pi<float>()), rearSlip};
  };
  const auto [gripTurn, gripSlip] = turnedBy(0.0f);
  const auto [slideTurn, slideSlip] = turnedBy(1.0f);
  EXPECT_GT(gripTurn, 0.0f) << "steering right turns clockwise";
  EXPECT_GT(slideTurn, gripTurn * 1.3f) << "the tail swings out";
  EXPECT_GT(slideSlip, 0.5f);
  EXPECT_LT(gripSlip, slideSlip);
}

// The nitro's rules live with the game; the car spends the push they put in its controls, along its own
// forward axis whatever its mass, on the step that reads it.
TEST_F(DrivingTest, TheControlsNitroPushDrivesTheCarOnAlongItsNose) {
  // Both runs hold the nitro control, so their difference comes from the push alone.
  auto gained = [&](float pushMps2) {
    car.Reset(glm::vec3(0.0f, RideHeight(profile), 100.0f), 0.0f);
    VehicleControls c;
    c.throttle = 1.0f;
    Run(c, 2.0f);
    const float before = car.ForwardSpeedMps();
    c.nitro = true;  // the control alone pushes nothing: the push is what counts
    c.nitroPushMps2 = pushMps2;
    Run(c, 2.0f);
    return car.ForwardSpeedMps() - before;
  };
  const float plain = gained(0.0f);
  const float boosted = gained(1.5f);
  // 1.5 m/s² for two seconds, less what the extra speed costs in drag and gear changes; never more.
  EXPECT_GT(boosted - plain, 2.2f);
  EXPECT_LT(boosted - plain, 3.0f);

  car.Reset(glm::vec3(0.0f, RideHeight(profile), 100.0f), 0.0f);
  Run(VehicleControls{}, 1.0f);
  VehicleControls kick;
  kick.nitroKickMps = 2.0f;
  const float at = car.ForwardSpeedMps();
  // Exactly one step: Run hands in the same controls each step, so a longer run would pass the
  // kick again.
  Run(kick, kDt);
  EXPECT_NEAR(car.ForwardSpeedMps() - at, 2.0f, 0.1f) << "a kick changes the speed at once";
}

TEST_F(DrivingTest, WheelStatesDescribeTheCarAtRest) {
  Run(VehicleControls{}, 2.0f);
  ASSERT_TRUE(car.IsGrounded());
  for (const WheelState& w : car.Wheels()) {
    EXPECT_TRUE(w.inContact);
    // Strictly between the ends of the travel: the spring carries weight and has not bottomed out.
    EXPECT_GT(w.compression, 0.1f);
    EXPECT_LT(w.compression, 0.9f);
    EXPECT_NEAR(w.centerWorld.y, profile.body.wheelRadiusM, 0.02f) << "wheel drawn on the ground";
    // A quarter of the weight, with slack for uneven front and rear loads: at 1200 kg that is 2943
    // N, give or take 600.
    EXPECT_NEAR(w.loadN, profile.massKg * 9.81f / 4.0f, profile.massKg * 0.5f);
    EXPECT_EQ(w.groundUserId, 1u);
    EXPECT_LT(w.slip, 0.01f);
  }
  // Left wheels on the left: the car faces -Z, so its left is -X.
  EXPECT_LT(car.Wheels()[kFrontLeft].centerWorld.x, car.Wheels()[kFrontRight].centerWorld.x);
  EXPECT_LT(car.Wheels()[kFrontLeft].centerWorld.z, car.Wheels()[kRearLeft].centerWorld.z);
}

// --------------------------------------------------------------------------------------- rays and determinism

TEST(RaycastCarWorldTest, WheelRaysTakeTheTerrainFastPathUnlessSomethingElseIsUnderThem) {
  Scene scene(Flat());
  const CarProfile& profile = Cars()[1];
  RaycastCar car(scene.world, profile, glm::vec3(0.0f, RideHeight(profile), 0.0f), 0.0f);
  Drive(car, scene.world, VehicleControls{}, 1.0f);
  EXPECT_EQ(scene.world.RayCounters().worldTests, 0u);
  // One ray per wheel per step over one second: 4 x 120 = 480.
  EXPECT_EQ(scene.world.RayCounters().fastPath, 4u * 120u);
  const float restHeight = car.Wheels()[kFrontLeft].centerWorld.y;

  // A rock under the front-left wheel: that ray must see it, so it goes through the world test, and the
  // wheel rides up on it; the other three stay on the fast path.
  const glm::vec3 wheel = car.Wheels()[kFrontLeft].centerWorld;
  // With its centre at 0.05 and a half height of 0.05, the top of the rock is at 0.1 m, the rise
  // expected of the wheel below.
  scene.world.CreateStaticBox(glm::vec3(wheel.x, 0.05f, wheel.z), glm::vec3(0.3f, 0.05f, 0.3f),
                              glm::quat(1, 0, 0, 0), 77);
  // Drops the first second's counts so that the totals below cover only the time with the rock.
  scene.world.ResetRayCounters();
  Drive(car, scene.world, VehicleControls{}, 1.0f);
  EXPECT_EQ(scene.world.RayCounters().worldTests, 120u);
  EXPECT_EQ(scene.world.RayCounters().fastPath, 3u * 120u);
  EXPECT_EQ(car.Wheels()[kFrontLeft].groundUserId, 77u);
  EXPECT_NEAR(car.Wheels()[kFrontLeft].centerWorld.y, restHeight + 0.1f, 0.01f) << "drawn on top of the rock";
}

// Runs two different cars in one world with mirrored steering and returns a hash of the final
// state. Both cars update before the single world step, and their order is fixed, since a change
// of order could change the hash.
uint64_t DriveTwoCars(int steps) {
  static const HeightGrid bumps = Bumps();
  Scene scene(bumps);
  RaycastCar a(scene.world, Cars()[0], glm::vec3(0.0f, 1.5f, 100.0f), 0.0f, 1);
  RaycastCar b(scene.world, Cars()[4], glm::vec3(3.0f, 2.5f, 100.0f), 0.0f, 2);
  for (int i = 0; i < steps; ++i) {
    VehicleControls c;
    c.throttle = 1.0f;
    c.steer = std::sin(i * 0.01f);
    // Switches every 200 steps: off for 0 to 199, on for 200 to 399, and so on.
    c.nitro = (i / 200) % 2 == 1;
    a.FixedUpdate(c, kDt);
    c.steer = -c.steer;
    b.FixedUpdate(c, kDt);
    scene.world.Step(kDt);
  }
  return scene.world.StateHash();
}

// The drawn wheel poses are worked out when read: read after every step or only now and then, over bumps and
// through a reset, they come out to the bit as the step left the car, and a reset draws the wheels afresh.
TEST(RaycastCarWorldTest, WheelPosesReadNowAndThenMatchThoseReadEveryStep) {
  static const HeightGrid bumps = Bumps();
  Scene everyStep(bumps), nowAndThen(bumps);
  RaycastCar watched(everyStep.world, Cars()[2], glm::vec3(0.0f, 1.5f, 100.0f), 0.0f, 1);
  RaycastCar sampled(nowAndThen.world, Cars()[2], glm::vec3(0.0f, 1.5f, 100.0f), 0.0f, 1);
  auto same = [](const std::array<WheelState, 4>& a, const std::array<WheelState, 4>& b) {
    for (int i = 0; i < 4; ++i)
      if (std::memcmp(&a[i].centerWorld, &b[i].centerWorld, sizeof(glm::vec3)) != 0 ||
          std::memcmp(&a[i].rotationWorld, &b[i].rotationWorld, sizeof(glm::quat)) != 0)
        return false;
    return true;
  };
  std::array<WheelState, 4> lastWatched{};
  for (int i = 0; i < 400; ++i) {
    VehicleControls c;
    c.throttle = 1.0f;
    c.steer = std::sin(i * 0.03f);
    for (auto* run : {&watched, &sampled}) run->FixedUpdate(c, kDt);
    everyStep.world.Step(kDt);
    nowAndThen.world.Step(kDt);
    lastWatched = watched.Wheels();
    if (i % 37 == 0) EXPECT_TRUE(same(sampled.Wheels(), lastWatched)) << "step " << i;
    if (i == 250) {
      watched.RightInPlace();
      sampled.RightInPlace();
      EXPECT_TRUE(same(sampled.Wheels(), watched.Wheels())) << "after the reset";
      EXPECT_EQ(sampled.Wheels()[kFrontLeft].centerWorld, glm::vec3(0.0f)) << "drawn afresh until the next step";
    }
  }
  EXPECT_TRUE(same(sampled.Wheels(), lastWatched));
  EXPECT_GT(std::abs(lastWatched[kFrontLeft].rotationWorld.x) + std::abs(lastWatched[kFrontLeft].rotationWorld.z), 0.0f)
      << "the wheels spun and steered";
}

TEST(RaycastCarWorldTest, DrivingIsDeterministic) {
  const uint64_t first = DriveTwoCars(1200);
  EXPECT_EQ(first, DriveTwoCars(1200));
  // One step fewer must give another hash, which shows that the hash follows the motion and is not
  // a constant.
  EXPECT_NE(first, DriveTwoCars(1199));
}

TEST(RaycastCarWorldTest, ControlsOutOfRangeAreClamped) {
  // In order: steer, throttle, brake, handbrake, nitro. Steer is signed while the pedals stop at
  // 0, so -2 on the throttle becomes 0.
  const VehicleControls wild{5.0f, -2.0f, std::nanf(""), 3.0f, true};
  const VehicleControls c = wild.Clamped();
  EXPECT_EQ(c.steer, 1.0f);
  EXPECT_EQ(c.throttle, 0.0f);
  // NaN fails both comparisons of a plain clamp and would pass straight through, so it needs
  // handling of its own.
  EXPECT_EQ(c.brake, 0.0f);
  EXPECT_EQ(c.handbrake, 1.0f);
  EXPECT_TRUE(c.nitro);
}

}  // namespace
}  // namespace mud::vehicle
