// Car data: the plain description of each car (engine, gearbox, handling, suspension, body, looks, price)
// loaded from assets/cars.json and checked field by field. Pure data and loading; must not depend on the
// physics world, the object core, the renderer or game rules. JSON stays inside car_profile.cpp.
#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packages/vehicle/body_style.h"

namespace mud::vehicle {

enum class DriveLayout { Rear, Front, All };

// One point of the engine's torque curve; the factor is relative to peak torque (0..1).
struct TorquePoint {
  float rpm = 0.0f;
  float factor = 0.0f;
};

struct EngineSpec {
  float powerKw = 120.0f;  // peak power; peak torque follows from it and the curve's shape
  float idleRpm = 900.0f;
  float redlineRpm = 7000.0f;
  std::vector<TorquePoint> torqueCurve;  // rpm strictly increasing
};

struct GearboxSpec {
  std::vector<float> forwardRatios;  // first gear first, each lower than the one before
  float reverseRatio = 3.3f;
  float shiftSeconds = 0.15f;  // drive is cut while a shift is in progress
};

struct HandlingSpec {
  float steerAngleDeg = 32.0f;         // full lock at walking pace
  float highSpeedSteerFactor = 0.35f;  // share of full lock left at high speed
  float grip = 1.1f;                   // tyre friction coefficient
  float rearGripFactor = 1.0f;         // < 1 makes the tail lighter
  float brakeDecelG = 1.0f;            // full-brake deceleration when grip allows
  float downforce = 1.0f;              // newtons per (m/s)² of forward speed
  DriveLayout drive = DriveLayout::All;
};

struct SuspensionSpec {
  float restLengthM = 0.35f;  // spring length with the wheel hanging free
  float travelM = 0.25f;      // compression before the bump stop
  float frequencyHz = 1.6f;   // ride frequency; sets spring stiffness from the corner mass
  float dampingRatio = 0.45f;
  float antiRollNpm = 8000.0f;  // per axle, newtons per metre of left-right compression difference
};

// Body and wheel geometry, in metres. The car's own frame has its origin at the centre of the body box.
struct BodySpec {
  BodyStyle style = BodyStyle::RallyHatch;
  float lengthM = 4.0f;
  float widthM = 1.8f;
  float heightM = 0.9f;
  float wheelRadiusM = 0.34f;
  float wheelWidthM = 0.25f;
  float wheelbaseM = 2.5f;
  float trackM = 1.6f;
  float groundClearanceM = 0.3f;  // body bottom above flat ground at rest
  float comHeightM = 0.45f;       // centre of mass above flat ground; kept low on purpose
};

struct CarColours {
  glm::vec3 body{0.8f, 0.2f, 0.1f};
  glm::vec3 accent{0.1f, 0.1f, 0.1f};
  glm::vec3 wheels{0.15f, 0.15f, 0.15f};
};

struct CarProfile {
  std::string name = "Car";
  // What the car is good at, in one line for the garage ("" when the file gives none).
  std::string tagline;
  int price = 0;  // coins
  float massKg = 1200.0f;
  float topSpeedKmh = 160.0f;
  EngineSpec engine;
  GearboxSpec gearbox;
  HandlingSpec handling;
  SuspensionSpec suspension;
  BodySpec body;
  float nitroForceN = 4000.0f;  // the nitro's push; the race gives its boost this force over the car's mass
  CarColours colours;
};

// A safe car used for any field that cannot be read and when the whole file is unusable.
CarProfile DefaultCarProfile();

struct CarProfileList {
  std::vector<CarProfile> cars;         // never empty: at worst the default car
  std::vector<std::string> errors;   // "FILE: cars[2].engine.powerKw: ...; using 120", also logged
  bool ok() const { return errors.empty(); }
};

// Reads and checks a cars file. Field errors are logged and replaced by the default car's value.
CarProfileList LoadCarProfiles(const std::string& path);
CarProfileList ParseCarProfiles(std::string_view jsonText, const std::string& fileName);

// A fingerprint of everything in a profile that changes how the car drives (mass, engine, gears, handling,
// suspension, body and wheel geometry, nitro): equal for two profiles that drive alike, whatever their name,
// price or paint. Recordings of a run keep it, so a run driven on an older tune of the car can be told apart.
uint64_t DrivingFingerprint(const CarProfile& profile);

// Torque factor at an rpm, linear between curve points and flat beyond the ends.
float TorqueFactorAt(const EngineSpec& engine, float rpm);
// Peak torque such that the curve's best torque × angular speed equals the rated power.
float PeakTorqueNm(const EngineSpec& engine);

}  // namespace mud::vehicle
