// The player's car physics: one rigid body on four raycast wheels, with engine, automatic gearbox, brakes,
// tyres, anti-roll bars, downforce, air control, a righting aid, safe-point tracking and the nitro's push
// (the push comes in the controls; the nitro's rules live with the game). It drives a
// body in a PhysicsWorld and reads only a VehicleControls value; the engine's objects reach it through the
// bridge. Must not depend on the object core, input devices, the renderer or game rules.
#pragma once
#include "engine/physics/physics_world.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehicle/vehicle_controls.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <optional>

namespace mud::vehicle {

// The car's own frame: +X right, +Y up, -Z forward; its origin is the centre of the body box.
inline constexpr glm::vec3 kCarRightLocal{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kCarUpLocal{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kCarForwardLocal{0.0f, 0.0f, -1.0f};

// Yaw is the heading about world +Y, counter-clockwise seen from above; yaw 0 faces -Z.
glm::quat YawRotation(float yawRadians);

// Where wheel rays go. The default one asks the physics world (whose terrain fast path makes them cheap);
// tests can put scripted ground here.
class WheelRaycaster {
public:
  virtual ~WheelRaycaster() = default;
  virtual std::optional<RayHit> Cast(const glm::vec3& fromWorld, const glm::vec3& toWorld, BodyId chassis) = 0;
};

class WorldWheelRaycaster final : public WheelRaycaster {
public:
  explicit WorldWheelRaycaster(const PhysicsWorld& world) : world_(world) {}
  std::optional<RayHit> Cast(const glm::vec3& fromWorld, const glm::vec3& toWorld, BodyId chassis) override;

private:
  const PhysicsWorld& world_;
};

// What the ground under a tyre does to it, relative to a hard track: the share of the car's grip it gives,
// and how many times the track's rolling resistance it drags on the wheel. Soft ground's extra drag acts
// against the tyre's slide as well as its rolling, so a slide across grass scrubs speed off.
struct GroundSurface {
  float gripFactor = 1.0f;
  float rollingDragFactor = 1.0f;
};

// The ground's surface at a world x/z. The car knows nothing of tracks: whoever owns the ground says
// what is track and what is grass. Empty: hard track everywhere.
using SurfaceMap = std::function<GroundSurface(float xWorld, float zWorld)>;

// Tyre tuning for the grounds the game has. Grass tops a car out at about three quarters of its track
// speed and slows a coasting car about twice as fast; mud is worse on both.
inline constexpr GroundSurface kTrackSurface{1.0f, 1.0f};
inline constexpr GroundSurface kGrassSurface{0.85f, 15.0f};
inline constexpr GroundSurface kMudSurface{0.7f, 25.0f};

enum WheelIndex { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };

struct WheelState {
  bool inContact = false;
  float compression = 0.0f;              // 0 hanging free .. 1 at the bump stop (may pass 1 on a hard landing)
  float suspensionLengthMeters = 0.0f;   // hardpoint to wheel centre
  float loadN = 0.0f;                    // suspension force pressing the tyre down
  glm::vec3 contactPointWorld{0.0f};
  glm::vec3 contactNormalWorld{0.0f, 1.0f, 0.0f};
  uint64_t groundUserId = 0;
  GroundSurface surface;                 // under the contact point (track values while in the air)
  // For drawing: the wheel centre and its rotation (car rotation, then steer about up, then spin about right).
  glm::vec3 centerWorld{0.0f};
  glm::quat rotationWorld{1.0f, 0.0f, 0.0f, 0.0f};
  float steerAngleRad = 0.0f;  // positive steers right
  float spinAngleRad = 0.0f;   // about the wheel's right axis; decreases while rolling forward
  float spinRateRps = 0.0f;
  // Sliding for dust, skid marks and tyre sound: m/s of sideways slide and of spin or lock along the tyre,
  // and a 0..1 blend of both.
  float slipLateralMps = 0.0f;
  float slipLongitudinalMps = 0.0f;
  float slip = 0.0f;
};

// Values derived once from the CarProfile. Read-only; exposed for tools, tests and the tuning notes.
struct CarTuning {
  glm::vec3 chassisHalfExtents{0.0f};
  glm::vec3 centerOfMassLocal{0.0f};
  std::array<glm::vec3, 4> hardpointsLocal{};
  float wheelRadius = 0.0f;
  float restLength = 0.0f;
  float travel = 0.0f;
  float rayLength = 0.0f;
  float springNpm = 0.0f;
  float damperNspm = 0.0f;
  float antiRollNpm = 0.0f;
  float peakTorqueNm = 0.0f;
  float finalDrive = 0.0f;           // chosen so top gear meets the top speed just under the redline
  float dragCoefficient = 0.0f;      // N per (m/s)²; chosen so drag balances drive at the top speed
  float brakeForceN = 0.0f;
  float maxSteerRad = 0.0f;
  float shiftUpRpm = 0.0f;
  float frontDriveShare = 0.0f;      // 0 rear drive, 1 front drive
  float topSpeedMps = 0.0f;
};

struct SafePoint {
  glm::vec3 positionWorld{0.0f};
  float yawRadians = 0.0f;
};

class RaycastCar {
public:
  // Creates the chassis body in `world`, upright at positionWorld (the body box centre) facing yawRadians.
  // `raycaster` may be null (the world's rays are used); if given, it must outlive the car.
  RaycastCar(PhysicsWorld& world, const CarProfile& profile, const glm::vec3& positionWorld, float yawRadians,
             uint64_t userId = 0, WheelRaycaster* raycaster = nullptr);
  ~RaycastCar();  // destroys the chassis body
  RaycastCar(const RaycastCar&) = delete;
  RaycastCar& operator=(const RaycastCar&) = delete;

  // Reads the controls and applies this step's forces. Call once per physics step, just before
  // PhysicsWorld::Step, with the same dtSeconds.
  void FixedUpdate(const VehicleControls& controls, float dtSeconds);

  // Upright at the position facing the yaw, stopped, in first gear (neutral while held).
  void Reset(const glm::vec3& positionWorld, float yawRadians);
  // Rights the car where it is: keeps the heading, levels it, lifts it above the ground and stops it.
  void RightInPlace(float liftMeters = 0.5f);
  // Puts the car down at rest over a point, facing the yaw: upright, liftMeters above the ground found under
  // the point (or above the point itself when no ground is found within reach).
  void PlaceOnGround(const glm::vec3& pointWorld, float yawRadians, float liftMeters = 0.3f);
  // Back to the last place where the car was grounded, upright and not spinning (the start if none yet).
  void ResetToSafePoint();
  SafePoint LastSafePoint() const { return safePoint_; }

  // The ground's surface for every wheel in contact from the next step on; empty for hard track everywhere.
  void SetSurfaceMap(SurfaceMap map) { surfaceMap_ = std::move(map); }

  // A held car keeps its brakes locked and gets no drive or nitro push, whatever the controls (race start).
  void SetHeld(bool held);
  bool IsHeld() const { return held_; }

  BodyId Body() const { return body_; }
  const CarProfile& Profile() const { return spec_; }
  const CarTuning& Tuning() const { return tuning_; }

  glm::vec3 Position() const;
  glm::quat Rotation() const;
  float YawRadians() const;
  glm::vec3 ForwardWorld() const;
  glm::vec3 UpWorld() const;
  glm::vec3 VelocityMps() const;
  float SpeedMps() const;         // magnitude
  float ForwardSpeedMps() const;  // along the car's forward axis; negative when reversing

  int Gear() const { return gear_; }  // -1 reverse, 0 neutral, 1..n
  int GearCount() const { return static_cast<int>(spec_.gearbox.forwardRatios.size()); }
  float EngineRpm() const { return engineRpm_; }
  float EngineLoad() const { return engineLoad_; }  // 0..1, drive pedal as the engine sees it
  float SteerAngleRad() const { return steerAngleRad_; }

  // The wheels as of the last step; their drawn poses (centre, rotation) are worked out here, when first asked
  // for after a step, as only drawing reads them.
  const std::array<WheelState, 4>& Wheels() const;
  int WheelsInContact() const;
  bool IsGrounded() const { return WheelsInContact() > 0; }
  bool IsUpsideDown() const;

private:
  // One physics step in stages, in this order: wheel casts → suspension → drive → tyre forces → aero → wheel
  // poses. What the step reads of the chassis once, and what each stage hands the next, travels in Step.
  struct Step {
    float dt = 0.0f;
    VehicleControls controls;
    glm::vec3 position{0.0f}, right{0.0f}, up{0.0f}, forward{0.0f}, centerOfMass{0.0f}, velocity{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat3 invInertia{1.0f};
    glm::vec3 gravity{0.0f};
    float forwardSpeed = 0.0f;
    std::array<glm::vec3, 4> hardpointsWorld{};
    std::array<std::optional<RayHit>, 4> hits;  // wheel casts
    std::array<float, 4> compression{};         // suspension: metres in from rest
    std::array<float, 4> loadN{};               // suspension: force pressing each tyre down
    int contacts = 0;
    glm::vec3 external{0.0f};  // gravity and springs: what the tyres must resist to hold the car still
    float driveForceN = 0.0f;  // drive: at the driven wheels together
  };
  void CastWheels(Step& s);
  void Suspension(Step& s);
  void Drive(Step& s);
  void TyreForces(Step& s);
  void Aero(Step& s);
  void PlaceWheels(Step& s);
  void UpdateSteering(float steer, float forwardSpeed, float dt);
  void UpdateGearbox(const VehicleControls& c, float forwardSpeed, float dt);
  void UpdateSafePoint(float dt);
  void ApplyNitroPush(const VehicleControls& c);
  void ApplyAirAndRightingAids(const VehicleControls& c, float dt);
  void ClearMotionState();

  PhysicsWorld& world_;
  CarProfile spec_;
  CarTuning tuning_;
  WorldWheelRaycaster worldRays_;
  WheelRaycaster* rays_;
  SurfaceMap surfaceMap_;
  BodyId body_;

  // Mutable for the drawn poses only, which Wheels() fills in from the pose the last step placed them at.
  mutable std::array<WheelState, 4> wheels_{};
  glm::vec3 placedPositionWorld_{0.0f};
  glm::quat placedRotationWorld_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool wheelPosesPending_ = false;
  float steerAngleRad_ = 0.0f;
  int gear_ = 1;
  float engineRpm_ = 0.0f;
  float engineLoad_ = 0.0f;
  float shiftTimer_ = 0.0f;     // drive cut while > 0
  float shiftCooldown_ = 0.0f;  // no new shift while > 0
  float reverseTimer_ = 0.0f;   // brake held at a standstill
  bool held_ = false;
  SafePoint safePoint_;
  float safeTimer_ = 0.0f;
  float stuckSeconds_ = 0.0f;   // tipped over and nearly still
  float drivePedal_ = 0.0f;
  float brakePedal_ = 0.0f;
};

}  // namespace mud::vehicle
