#include "packages/vehiclecomp/driving_assists.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/bodies/rigid_body.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::vehicle {

namespace {

// By strength: the share of the planner's steering on the line, and at the track's edge and beyond. Strong
// gives the planner nearly all of it, so a player who only holds the throttle stays on the track.
constexpr std::array<float, kMaxSteeringAssist + 1> kShareOnLine{0.0f, 0.25f, 0.5f, 0.85f};
constexpr std::array<float, kMaxSteeringAssist + 1> kShareAtEdge{0.0f, 0.6f, 0.85f, 1.0f};
// Within this share of the half width of the line, the floor holds; the share rises from there to the edge.
constexpr float kNearLineShare = 0.25f;
// A brake pedal pressed this far is the player braking: auto throttle lets go.
constexpr float kPlayerBrakes = 0.05f;

}  // namespace

float SteeringShare(int strength, float gapM, float halfWidthM) {
  const int s = std::clamp(strength, 0, kMaxSteeringAssist);
  if (s == 0) return 0.0f;
  const float half = std::max(halfWidthM, 0.5f);
  const float t = std::clamp((std::fabs(gapM) - kNearLineShare * half) / ((1.0f - kNearLineShare) * half), 0.0f, 1.0f);
  return kShareOnLine[s] + (kShareAtEdge[s] - kShareOnLine[s]) * (std::isfinite(t) ? t : 1.0f);
}

VehicleControls ApplyAssists(const DrivingAssists& assists, const VehicleControls& player, const AssistPlan& plan) {
  VehicleControls c = player;
  if (assists.autoThrottle) c.throttle = player.brake > kPlayerBrakes ? 0.0f : 1.0f;
  if (plan.valid && assists.steering > 0) {
    const float share = SteeringShare(assists.steering, plan.gapM, plan.halfWidthM);
    c.steer = player.steer + share * (plan.steer - player.steer);
  }
  if (plan.valid && assists.brake && plan.brake > 0.0f) {
    c.brake = std::max(c.brake, plan.brake);
    c.throttle = 0.0f;
  }
  return c.Clamped();
}

AssistPlanner::AssistPlanner(std::shared_ptr<const ai::RacingLine> line, float skill, uint64_t seed)
    : driver_(std::move(line), skill, seed) {}

AssistPlan AssistPlanner::Plan(const PlayerCar& car, float dt) {
  AssistPlan plan;
  const RaycastCar* rc = car.car();
  if (!rc) return plan;
  VehicleControls want;
  const physics::RigidBody* rb = car.body();
  if (!car.isActiveAndEnabled() || (rb && rb->isKinematic())) {
    // Held at the start or frozen at the end: the planner keeps its place on the line and plans nothing.
    ai::CarState held;
    held.positionWorld = rc->Position();
    held.rotationWorld = rc->Rotation();
    held.held = true;
    driver_.Drive(held, want, dt);
    return plan;
  }
  if (!driver_.Drive(*rc, want, dt)) return plan;
  (void)driver_.TakeRespawn();  // where the planner would put the car is not the player's business
  const ai::RacingLine& line = *driver_.line();
  const ai::Progress& at = driver_.progress();
  plan.valid = driver_.mode() == ai::DriverMode::Racing && driver_.tracking();
  plan.steer = want.steer;
  plan.throttle = want.throttle;
  plan.brake = want.brake;
  plan.gapM = at.gapMeters;
  plan.halfWidthM = 0.5f * line.WidthAt(at.lapMeters);
  return plan;
}

}  // namespace mud::vehicle
