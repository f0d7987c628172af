// The computer driver at the wheel of the real raycast car on bumpy terrain, stepped at 120 Hz: laps of a
// country loop with every car, a paperclip of hairpins without running wide, skill against lap time,
// passing a car stopped on the line, getting out of a dead end, a pen and off its roof, held cars, and
// repeatable runs.
#include "packages/aivehicle/ai_driver.h"

#include "track_fixture.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mud::ai {
namespace {

using testing::Cars;
using testing::kDt;
using testing::Track;
using vehicle::CarProfile;
using vehicle::RaycastCar;

std::string CarName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (char ch : Cars()[info.param].name)
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}

float UpDot(const RaycastCar& car) { return glm::dot(car.UpWorld(), glm::vec3(0.0f, 1.0f, 0.0f)); }

// Seconds for one full lap from a standing start on the line's start, or maxSeconds if it never gets there.
struct LapResult {
  float seconds = 0.0f;
  float worstLateralMeters = 0.0f;
  int respawns = 0;
  int reverses = 0;
};

LapResult TimeLap(Track& track, const CarProfile& profile, float skill, float maxSeconds, uint64_t seed = 7) {
  auto car = track.CarOnLine(profile, 0.0f);
  AiDriver driver(track.line, skill, seed);
  LapResult r;
  const float L = track.line->LengthMeters();
  r.seconds = track.Run(driver, *car, maxSeconds, [&](float t) {
    if (t > 3.0f) r.worstLateralMeters = std::max(r.worstLateralMeters, std::fabs(driver.progress().lateralMeters));
    return driver.progress().totalMeters >= L;
  });
  r.respawns = driver.respawnCount();
  r.reverses = driver.reverseCount();
  return r;
}

// ---------------------------------------------------------------------------------------------- laps

class EachCarLaps : public ::testing::TestWithParam<size_t> {};

TEST_P(EachCarLaps, CompletesTheBumpyCountryLoopOnTheLineWithoutHelp) {
  Track track(testing::CountryLoop());
  const LapResult r = TimeLap(track, Cars()[GetParam()], 0.8f, 150.0f);
  RecordProperty("lapSeconds", std::to_string(r.seconds));
  RecordProperty("worstLateral", std::to_string(r.worstLateralMeters));
  EXPECT_LT(r.seconds, 150.0f) << "never finished the lap";
  // ~1.1 km: an average under 12 m/s would be a driver fighting its car.
  EXPECT_LT(r.seconds, track.line->LengthMeters() / 12.0f);
  EXPECT_EQ(r.respawns, 0);
  EXPECT_EQ(r.reverses, 0);
  EXPECT_LT(r.worstLateralMeters, 3.5f);  // the car stays inside the default 8 m width
}

INSTANTIATE_TEST_SUITE_P(Cars, EachCarLaps, ::testing::Range<size_t>(0, Cars().size()), CarName);

TEST(AiDriverTest, BrakesForHairpinsAfterLongStraightsAndStaysOnTheLine) {
  struct Case {
    size_t car;
    float skill;
  };
  for (const Case c : {Case{0, 1.0f}, Case{4, 1.0f}, Case{1, 0.5f}}) {
    SCOPED_TRACE(Cars()[c.car].name + " skill " + std::to_string(c.skill));
    Track track(testing::Paperclip(12.0f));
    auto car = track.CarOnLine(Cars()[c.car], 20.0f);
    AiDriver driver(track.line, c.skill, 3);
    float fastest = 0.0f, slowestInHairpin = 1e9f, worst = 0.0f;
    const float L = track.line->LengthMeters();
    const float t = track.Run(driver, *car, 120.0f, [&](float seconds) {
      const Progress& p = driver.progress();
      if (seconds > 2.0f) worst = std::max(worst, std::fabs(p.lateralMeters));
      fastest = std::max(fastest, car->ForwardSpeedMps());
      // Round the far hairpin (the semicircle beyond x = 120).
      if (car->Position().x > 125.0f) slowestInHairpin = std::min(slowestInHairpin, car->SpeedMps());
      return p.totalMeters > 2.0f * L;
    });
    EXPECT_LT(t, 120.0f);
    EXPECT_GT(fastest, 25.0f) << "the straights are long enough to go fast";
    // A 12 m hairpin allows about 11 m/s; a driver that did not brake would be through it at 25 or more.
    EXPECT_LT(slowestInHairpin, 12.0f);
    EXPECT_LT(worst, 2.5f);
    EXPECT_EQ(driver.respawnCount(), 0);
  }
}

TEST(AiDriverTest, MoreSkillLapsFasterAndTheFieldStaysClose) {
  Track track(testing::CountryLoop());
  const CarProfile& profile = Cars()[0];
  struct Case {
    float skill;
    float seconds = 0.0f;
  };
  std::vector<Case> cases = {{1.0f}, {0.6f}, {0.3f}};
  for (Case& c : cases) {
    c.seconds = TimeLap(track, profile, c.skill, 200.0f).seconds;
    RecordProperty("lapSeconds_" + std::to_string(c.skill), std::to_string(c.seconds));
    ASSERT_LT(c.seconds, 200.0f) << "skill " << c.skill;
  }
  for (size_t i = 1; i < cases.size(); ++i)
    EXPECT_LT(cases[i - 1].seconds * 1.015f, cases[i].seconds) << cases[i - 1].skill << " vs " << cases[i].skill;
  // Close racing: the weak driver is within 15% of the best one's time, so a field of them stays together.
  EXPECT_LT(cases.back().seconds, cases.front().seconds * 1.15f);
}

TEST(AiDriverTest, FarAheadOfThePlayerItEasesOffAndFarBehindItNeverSlowsDown) {
  Track track(testing::CountryLoop());
  auto lap = [&](std::optional<float> gap) {
    auto car = track.CarOnLine(Cars()[0], 0.0f);
    AiDriver driver(track.line, 0.8f, 7);
    return track.Run(driver, *car, 150.0f, [&](float) {
      if (gap) driver.SetGapToPlayer(*gap);
      return driver.progress().totalMeters >= track.line->LengthMeters();
    });
  };
  const float alone = lap(std::nullopt);
  EXPECT_GT(lap(150.0f), alone * 1.02f);
  EXPECT_NEAR(lap(10.0f), alone, 0.05f) << "a close race is left alone";
  EXPECT_LE(lap(-150.0f), alone + 0.05f);
}

// The race's difficulty: Normal is the drivers as they always were; an Easy rival laps clearly slower and a
// Hard one faster than the same driver at Normal, alone on the loop and far behind the player alike.
TEST(AiDriverTest, TheRacesDifficultySetsTheRivalsPace) {
  const RivalPace normal = RivalPace::ForDifficulty(1), plain;
  EXPECT_EQ(normal.skillShift, plain.skillShift);
  EXPECT_EQ(normal.easeOffAhead, plain.easeOffAhead);
  EXPECT_EQ(normal.pushBehind, plain.pushBehind);
  EXPECT_EQ(normal.paceScale, plain.paceScale);
  EXPECT_EQ(normal.gripCap, plain.gripCap);
  EXPECT_EQ(RivalPace::ForDifficulty(7).paceScale, plain.paceScale) << "an unknown difficulty is Normal";

  Track track(testing::CountryLoop());
  const float skill = 0.55f;
  auto lap = [&](int difficulty, std::optional<float> gap) {
    const RivalPace pace = RivalPace::ForDifficulty(difficulty);
    auto car = track.CarOnLine(Cars()[0], 0.0f);
    AiDriver driver(track.line, skill + pace.skillShift, 7);  // as the opponent's car sets it up
    driver.SetPace(pace);
    return track.Run(driver, *car, 200.0f, [&](float) {
      if (gap) driver.SetGapToPlayer(*gap);
      return driver.progress().totalMeters >= track.line->LengthMeters();
    });
  };
  for (std::optional<float> gap : {std::optional<float>(), std::optional<float>(-150.0f)}) {
    const float easy = lap(0, gap), atNormal = lap(1, gap), hard = lap(2, gap);
    ASSERT_LT(easy, 200.0f);
    EXPECT_GT(easy, atNormal * 1.06f) << (gap ? "far behind" : "alone");
    EXPECT_LT(hard, atNormal * 0.985f) << (gap ? "far behind" : "alone") << ": easy " << easy << ", normal " << atNormal;
  }
}

// ---------------------------------------------------------------------------------------------- traffic

TEST(AiDriverTest, PassesACarStoppedOnTheLineWithoutTouchingIt) {
  Track track(testing::CountryLoop());
  const CarProfile& profile = Cars()[2];
  auto blocker = track.CarOnLine(profile, 150.0f, 0.0f, 20);
  blocker->SetHeld(true);
  auto car = track.CarOnLine(profile, 0.0f, 0.0f, 21);
  AiDriver driver(track.line, 0.9f, 5);
  const glm::vec3 blockerStart = blocker->Position();
  float closest = 1e9f;
  const VehicleControls none;
  track.Run(driver, *car, 40.0f, [&](float) {
    driver.SetOtherCars({OtherCar{blocker->Position(), blocker->VelocityMps()}});
    blocker->FixedUpdate(none, kDt);
    closest = std::min(closest, glm::length(car->Position() - blocker->Position()));
    return driver.progress().totalMeters > 220.0f;
  });
  EXPECT_GT(driver.progress().totalMeters, 220.0f) << "got past it";
  EXPECT_LT(glm::length(blocker->Position() - blockerStart), 0.3f) << "the stopped car was pushed";
  EXPECT_GT(closest, profile.body.widthM + 0.3f);
}

// ---------------------------------------------------------------------------------------------- recovery

// A dead end as deep as the car, 0.4 m wider on each side, facing away from the line.
TEST(AiDriverTest, BacksOutOfADeadEndItWasWedgedIntoNoseFirst) {
  Track track(testing::Paperclip());
  const CarProfile& profile = Cars()[0];
  // The line runs along +X at z = 0; the car stands 14 m off it, nose -Z, against the end wall.
  const glm::vec2 at(0.0f, -14.0f);
  const float halfW = profile.body.widthM * 0.5f + 0.4f, halfL = profile.body.lengthM * 0.5f;
  const float wallY = 1.0f;
  track.world.CreateStaticBox({at.x, wallY, at.y - halfL - 0.25f}, {halfW + 0.5f, 1.5f, 0.25f});
  track.world.CreateStaticBox({at.x - halfW - 0.25f, wallY, at.y}, {0.25f, 1.5f, halfL + 0.3f});
  track.world.CreateStaticBox({at.x + halfW + 0.25f, wallY, at.y}, {0.25f, 1.5f, halfL + 0.3f});
  auto car = track.CarAt(profile, at, 0.0f);
  AiDriver driver(track.line, 0.8f, 9);
  const float start = track.line->Project(car->Position()).distanceMeters;
  (void)start;
  track.Run(driver, *car, 40.0f, [&](float) { return driver.progress().totalMeters > 80.0f && driver.progress().gapMeters < 2.0f; });
  EXPECT_GE(driver.reverseCount(), 1);
  EXPECT_EQ(driver.respawnCount(), 0) << "reversing alone should free it";
  EXPECT_GT(driver.progress().totalMeters, 80.0f);
  EXPECT_LT(driver.progress().gapMeters, 2.0f);
}

// Shut in on all four sides, off the line: reversing cannot help, so after the long timeout it respawns on the line.
TEST(AiDriverTest, RespawnsOnTheLineWhenShutInAndRacesOn) {
  Track track(testing::Paperclip());
  const CarProfile& profile = Cars()[1];
  const glm::vec2 at(-30.0f, -20.0f);
  const float halfW = profile.body.widthM * 0.5f + 0.5f, halfL = profile.body.lengthM * 0.5f + 0.5f;
  track.world.CreateStaticBox({at.x, 1.0f, at.y - halfL - 0.25f}, {halfW + 0.5f, 1.5f, 0.25f});
  track.world.CreateStaticBox({at.x, 1.0f, at.y + halfL + 0.25f}, {halfW + 0.5f, 1.5f, 0.25f});
  track.world.CreateStaticBox({at.x - halfW - 0.25f, 1.0f, at.y}, {0.25f, 1.5f, halfL + 0.5f});
  track.world.CreateStaticBox({at.x + halfW + 0.25f, 1.0f, at.y}, {0.25f, 1.5f, halfL + 0.5f});
  auto car = track.CarAt(profile, at, glm::half_pi<float>());
  AiDriver driver(track.line, 0.8f, 11);
  driver.SetGroundWorld(&track.world, car->Body());
  float respawnedAt = -1.0f;
  const float t = track.Run(driver, *car, 60.0f, [&](float seconds) {
    if (respawnedAt < 0.0f && driver.respawnCount() > 0) {
      respawnedAt = seconds;
      EXPECT_LT(driver.progress().gapMeters, 1.0f);
      EXPECT_GT(UpDot(*car), 0.99f);
    }
    return driver.progress().totalMeters > 150.0f;
  });
  EXPECT_EQ(driver.respawnCount(), 1);
  EXPECT_GE(driver.reverseCount(), 1) << "it tried reversing first";
  EXPECT_GT(respawnedAt, AiDriver::kNoProgressSeconds - 0.5f);
  EXPECT_LT(respawnedAt, AiDriver::kNoProgressSeconds + 3.0f);
  EXPECT_LT(t, 60.0f) << "raced on after the respawn";
}

TEST(AiDriverTest, GetsBackOnItsWheelsFromItsRoofAndRacesOn) {
  Track track(testing::CountryLoop());
  const CarProfile& profile = Cars()[3];
  auto car = track.CarOnLine(profile, 40.0f);
  const float yaw = track.line->YawAt(40.0f);
  const glm::quat roof = vehicle::YawRotation(yaw) * glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, -1));
  track.world.SetTransform(car->Body(), car->Position() + glm::vec3(0, 0.8f, 0), roof);
  AiDriver driver(track.line, 0.8f, 13);
  driver.SetGroundWorld(&track.world, car->Body());
  float uprightAt = -1.0f;
  const float t = track.Run(driver, *car, 40.0f, [&](float seconds) {
    if (uprightAt < 0.0f && UpDot(*car) > 0.95f && car->WheelsInContact() == 4) uprightAt = seconds;
    return driver.progress().totalMeters > 140.0f;
  });
  EXPECT_GE(uprightAt, 0.0f);
  EXPECT_LT(uprightAt, AiDriver::kUpsideDownSeconds + 2.0f);
  EXPECT_LT(t, 40.0f);
}

// Without the car's own righting aid (a car lying still on its roof, as the driver sees it): a respawn.
TEST(AiDriverTest, UpsideDownTooLongAsksForARespawnOnTheLineFacingAlongIt) {
  auto line = testing::Paperclip();
  AiDriver driver(line, 0.5f, 1);
  CarLimits limits;
  limits.rideHeightMeters = 0.8f;
  driver.SetCarLimits(limits);
  CarState s;
  s.positionWorld = line->PointAt(60.0f) + line->RightAt(60.0f) * 3.0f + glm::vec3(0, 0.5f, 0);
  s.rotationWorld = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1));
  VehicleControls c;
  float asked = -1.0f;
  for (int i = 0; i < 600 && asked < 0.0f; ++i) {
    driver.Drive(s, c, kDt);
    if (auto p = driver.TakeRespawn()) {
      asked = float(i + 1) * kDt;
      EXPECT_NEAR(glm::length(glm::vec2(p->positionWorld.x, p->positionWorld.z) -
                              glm::vec2(line->PointAt(60.0f).x, line->PointAt(60.0f).z)), 0.0f, 0.5f);
      EXPECT_NEAR(p->positionWorld.y, line->PointAt(60.0f).y + 0.8f + 0.4f, 0.05f);
      EXPECT_NEAR(std::remainder(p->yawRadians - line->YawAt(60.0f), 2.0f * glm::pi<float>()), 0.0f, 0.05f);
      EXPECT_FALSE(driver.TakeRespawn()) << "handed out once";
    }
  }
  EXPECT_NEAR(asked, AiDriver::kUpsideDownSeconds, 0.05f);
}

// ---------------------------------------------------------------------------------------------- held, no line

TEST(AiDriverTest, AHeldCarIsNeverTreatedAsStuck) {
  Track track(testing::CountryLoop());
  auto car = track.CarOnLine(Cars()[0], 0.0f);
  car->SetHeld(true);
  AiDriver driver(track.line, 0.5f, 2);
  VehicleControls c;
  track.Run(driver, *car, 30.0f, [&](float) {
    EXPECT_EQ(c.throttle, 0.0f);
    return false;
  });
  EXPECT_EQ(driver.respawnCount(), 0);
  EXPECT_EQ(driver.reverseCount(), 0);
  EXPECT_EQ(driver.mode(), DriverMode::Idle);
  // Released, it drives off at once.
  car->SetHeld(false);
  track.Run(driver, *car, 5.0f);
  EXPECT_GT(driver.progress().totalMeters, 20.0f);
}

TEST(AiDriverTest, WithoutALineItReleasesEverythingAndSaysSo) {
  Track track(testing::CountryLoop());
  auto car = track.CarOnLine(Cars()[0], 0.0f);
  for (auto line : {std::shared_ptr<const RacingLine>{}, std::make_shared<const RacingLine>()}) {
    AiDriver driver(line, 0.5f);
    VehicleControls c;
    c.throttle = 1.0f;
    c.steer = 0.5f;
    EXPECT_FALSE(driver.Drive(*car, c, kDt));
    EXPECT_EQ(c.throttle, 0.0f);
    EXPECT_EQ(c.steer, 0.0f);
    EXPECT_EQ(c.brake, 0.0f);
    EXPECT_EQ(driver.mode(), DriverMode::Idle);
  }
}

TEST(AiDriverTest, SameSeedSameRace) {
  auto run = [](uint64_t seed) {
    Track track(testing::CountryLoop());
    auto car = track.CarOnLine(Cars()[4], 0.0f);
    AiDriver driver(track.line, 0.4f, seed);
    track.Run(driver, *car, 12.0f);
    return track.world.StateHash();
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43)) << "the seed feeds the driver's wobble";
}

}  // namespace
}  // namespace mud::ai
