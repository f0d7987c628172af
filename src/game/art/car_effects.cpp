/*
 * Per-frame updates that read a raycast car's wheel states and write only to other objects: poses
 * to an opponent's drawn wheels, emission switches and rates to two particle emitters. Without a
 * car, each leaves its targets as they were.
 */
#include "game/art/car_effects.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/view/mesh_renderer.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/vehicle/raycast_car.h"
#include "packages/vehiclecomp/player_car.h"

namespace game::art {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

void OpponentWheels::Update() {
  const auto* opponent = object().GetComponent<mud::ai::OpponentCar>();
  const mud::vehicle::RaycastCar* car = opponent ? opponent->car() : nullptr;
  if (!car) return;
  for (size_t i = 0; i < wheels.size() && i < 4; ++i) {
    mud::Object* w = wheels[i].Get();
    if (!w) continue;
    const mud::vehicle::WheelState& s = car->Wheels()[i];
    w->transform().SetWorldPosition(s.centerWorld);
    w->transform().SetWorldRotation(s.rotationWorld);
  }
}

void WheelSpray::Update() {
  const mud::vehicle::RaycastCar* car = nullptr;
  if (const auto* pc = object().GetComponent<mud::vehicle::PlayerCar>()) car = pc->car();
  // When both components are present the opponent's car replaces the player's, even if it is null.
  if (const auto* op = object().GetComponent<mud::ai::OpponentCar>()) car = op->car();
  auto* dustFx = dust.Get() ? dust.Get()->GetComponent<mud::view::ParticleEmitter>() : nullptr;
  auto* sprayFx = spray.Get() ? spray.Get()->GetComponent<mud::view::ParticleEmitter>() : nullptr;
  // One missing emitter disables both effects.
  if (!car || !dustFx || !sprayFx) return;
  const float speed = car->SpeedMps();
  float slip = 0.0f;
  int grounded = 0;
  bool wet = false;
  for (const mud::vehicle::WheelState& w : car->Wheels()) {
    if (!w.inContact) continue;
    ++grounded;
    slip = std::max(slip, w.slip);
    for (const Water& pool : water) {
      const float a = pool.headingDeg * kTwoPi / 360.0f;
      // Pool axes on the ground plane: heading 0 gives forward (0, -1) and right (1, 0), so the
      // offset can be tested against half sizes.
      const glm::vec2 f(-std::sin(a), -std::cos(a)), r(-f.y, f.x);
      const glm::vec2 d = glm::vec2(w.contactPointWorld.x, w.contactPointWorld.z) - pool.centerM;
      if (std::abs(glm::dot(d, r)) < pool.halfSizeM.x && std::abs(glm::dot(d, f)) < pool.halfSizeM.y &&
          w.contactPointWorld.y < pool.levelM)
        wet = true;
    }
  }
  const float pace = std::clamp(speed / 18.0f, 0.0f, 1.5f);
  // A single wet wheel stops the dust for the whole car.
  dustFx->emitting = grounded > 0 && !wet && speed > 2.0f;
  // At 9 m/s pace is 0.5, so a slip of 0.5 gives rate 0.5; pace stops growing at 27 m/s.
  dustFx->rateScale = pace * (0.5f + slip);
  sprayFx->emitting = wet && speed > 1.0f;
  sprayFx->rateScale = pace * 1.5f;
}

}  // namespace game::art
