#include "packages/vehiclecomp/autopilot.h"

#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/log.h"
#include "packages/aivehicle/ai_driver.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/player_car.h"

#include <algorithm>

namespace mud::vehicle {
namespace {

// The components of the active scene, shown or not: a car that the race controller has yet to show gets
// its driver too.
template <class T>
std::vector<T*> AllInActiveScene(const Engine& engine) {
  std::vector<T*> found;
  const Scene* scene = engine.activeScene();
  if (!scene) return found;
  for (const auto& o : scene->objects()) {
    if (o->destroyed()) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
  }
  return found;
}

struct Route {
  std::shared_ptr<const ai::RacingLine> line;
  float skill = 0.85f;
};

Route FindRoute(const Engine& engine) {
  // The first valid AutopilotRoute wins over every opponent's line. A borrowed line comes with a
  // fixed skill of 0.85, and an empty Route tells the caller that neither was found.
  for (AutopilotRoute* r : AllInActiveScene<AutopilotRoute>(engine))
    if (r->line && r->line->IsValid()) return {r->line, r->skill};
  for (ai::OpponentCar* o : AllInActiveScene<ai::OpponentCar>(engine))
    if (o->racingLine && o->racingLine->IsValid()) return {o->racingLine, 0.85f};
  return {};
}

// The hook's state: one driver per car, set up on its first step (the chassis exists only once the car shows).
struct Pilot {
  ai::AiDriver driver;
  Ref<PlayerCar> car;
  bool placed = false;
};

// A race scene holds one car object per car the player may pick and shows only the chosen one, so every
// object gets a driver but only the shown ones are driving: the line tells the two apart.
std::string AutopilotOnLine(size_t carsWired, size_t carsShown) {
  const size_t hidden = carsWired - std::min(carsShown, carsWired);
  std::string line = "autopilot on: ";
  if (carsShown == 0) {
    line += "no player car shown yet; ";
  } else {
    line += std::to_string(carsShown) + (carsShown == 1 ? " shown player car follows" : " shown player cars follow");
    line += " the racing line";
    if (hidden == 0) return line;
    line += "; ";
  }
  line += std::to_string(hidden) + (hidden == 1 ? " hidden one takes" : " hidden ones take") + " it once shown";
  return line;
}

}  // namespace

bool SetPlayerAutopilot(Engine& engine, bool on, std::string& error) {
  std::vector<std::pair<PlayerCar*, DrivingInput*>> cars;
  for (DrivingInput* input : AllInActiveScene<DrivingInput>(engine))
    if (auto* car = input->object().GetComponent<PlayerCar>()) cars.emplace_back(car, input);
  if (!on) {
    for (auto& [car, input] : cars) input->autopilot = nullptr;
    return true;
  }
  if (cars.empty()) {
    error = "no player car in this scene";
    return false;
  }
  const Route route = FindRoute(engine);
  if (!route.line) {
    error = "no racing line in this level for the autopilot";
    return false;
  }
  size_t shown = 0;
  for (auto& [car, input] : cars) {
    if (car->object().activeInHierarchy()) ++shown;
    auto pilot = std::make_shared<Pilot>();
    pilot->driver = ai::AiDriver(route.line, route.skill, 7);
    pilot->car = car;
    input->autopilot = [pilot](VehicleControls& out) -> bool {
      PlayerCar* c = pilot->car.Get();
      RaycastCar* rc = c ? c->car() : nullptr;
      if (!rc) return false;
      if (!pilot->placed) {
        if (auto* ps = physics::PhysicsScene::Of(*c)) pilot->driver.SetGroundWorld(&ps->world(), rc->Body());
        pilot->driver.Relocate(rc->Position());
        pilot->placed = true;
      }
      const float dt = static_cast<float>(Time::kFixedDeltaSeconds);
      const physics::RigidBody* rb = c->body();
      if (!c->isActiveAndEnabled() || (rb && rb->isKinematic())) {
        // Held at the start or frozen at the end: standing still is expected, not a reason to back off.
        ai::CarState held;
        held.positionWorld = rc->Position();
        held.rotationWorld = rc->Rotation();
        held.held = true;
        pilot->driver.Drive(held, out, dt);
        return true;
      }
      pilot->driver.Step(*rc, out, dt);
      if (rc->Position() != c->object().transform().WorldPosition() && c->body()) c->body()->SyncTransformFromBody();
      return true;
    };
  }
  Log::Line(AutopilotOnLine(cars.size(), shown));
  return true;
}

bool PlayerAutopilotOn(const Engine& engine) {
  // Hidden cars carry hooks too, so the object must also be active to count.
  for (DrivingInput* input : AllInActiveScene<DrivingInput>(engine))
    if (input->object().activeInHierarchy() && input->autopilot && input->object().GetComponent<PlayerCar>())
      return true;
  return false;
}

}  // namespace mud::vehicle
