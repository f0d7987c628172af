#include "packages/aivehicle/opponent_car.h"

#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace mud::ai {

void OpponentCar::Awake() {
  physics::PhysicsScene* physics = physics::PhysicsScene::Of(*this);
  if (!physics) {
    Log::Line("aivehicle: '" + object().Path() + "' is in a scene without physics; the opponent stays put");
    return;
  }
  if (!racingLine || !racingLine->IsValid())
    Log::Line("aivehicle: '" + object().Path() + "' has no usable racing line; it will stand still");

  const Transform& t = object().transform();
  const glm::vec3 forward = t.Forward();
  const float yaw = std::atan2(-forward.x, -forward.z);
  car_ = std::make_unique<vehicle::RaycastCar>(physics->world(), profile, t.WorldPosition(), yaw,
                                               physics::PackObjectId(object().id()));
  car_->SetHeld(!engineRunning);
  car_->SetSurfaceMap(surface);

  driver_.SetSkill(skill + pace.skillShift);
  driver_.SetPace(pace);
  driver_.SetSeed(seed);
  driver_.SetLaneOffset(laneOffsetMeters);
  driver_.SetGroundWorld(&physics->world(), car_->Body());
  driver_.SetLine(racingLine);

  // The object follows the chassis, and contact reports find the object, through a wrapping rigid body.
  auto* body = object().GetComponent<physics::RigidBody>();
  if (!body) body = object().AddComponent<physics::RigidBody>();
  body->mass = profile.massKg;
  body->WrapBody(car_->Body());

  // Forces go on after every component's FixedUpdate, just before the world steps.
  physics->AddStepHook(*this, [this](float dt) { PhysicsStep(dt); });
}

void OpponentCar::OnDestroy() {
  if (physics::PhysicsScene* physics = physics::PhysicsScene::Of(*this)) physics->RemoveStepHooks(id());
  car_.reset();
}

void OpponentCar::GatherOthers() {
  std::vector<OtherCar>& others = driver_.otherCarsToFill();
  others.clear();
  // The other opponents of this scene, in the engine's own list of them: nothing kept beyond the scene, so
  // engines in one process (the validator, the tests) never see each other's cars.
  engine().ForEachComponentOfType<OpponentCar>([&](const OpponentCar* o) {
    if (o == this || !o->car_ || &o->scene() != &scene()) return;
    OtherCar other{o->car_->Position(), o->car_->VelocityMps()};
    // On the same line its own driver already knows where it is.
    if (o->racingLine == racingLine && o->driver_.tracking()) {
      other.lineMeters = o->driver_.progress().lapMeters;
      other.lateralMeters = o->driver_.progress().lateralMeters;
    }
    others.push_back(other);
  });
  Object* playerObject = player.Get();
  if (playerObject && playerObject->activeInHierarchy()) {
    const glm::vec3 p = playerObject->transform().WorldPosition();
    glm::vec3 v(0.0f);
    if (playerBodyOwner_.Get() != playerObject) {
      playerBodyOwner_ = ObjectRef(playerObject);
      playerBody_ = Ref<physics::RigidBody>(playerObject->GetComponent<physics::RigidBody>());
    }
    if (const auto* rb = playerBody_.Get()) {
      v = rb->velocity();
    } else if (playerSeen_ && playerDtSeconds_ > 0.0f) {
      v = (p - playerLastPosition_) / playerDtSeconds_;
    }
    others.push_back(OtherCar{p, v});
  }
}

void OpponentCar::PhysicsStep(float dt) {
  if (!car_) return;
  const bool running = engineRunning && isActiveAndEnabled();
  car_->SetHeld(!running);

  playerDtSeconds_ = dt;
  Object* playerObject = player.Get();
  if (running) GatherOthers();
  if (playerObject && racingLine && racingLine->IsValid()) {
    const glm::vec3 p = playerObject->transform().WorldPosition();
    const Progress& theirs = playerTracker_.Update(*racingLine, p);
    // Totals keep the gap right across the start line: on a 1000 m lap, 10 m before it against 5 m
    // past it gives -15, where lap distances would give 985.
    driver_.SetGapToPlayer(driver_.progress().totalMeters - theirs.totalMeters);
    playerLastPosition_ = p;
    playerSeen_ = true;
  } else {
    driver_.ClearGapToPlayer();
  }

  driver_.Step(*car_, controls_, dt);
  car_->FixedUpdate(controls_, dt);
}

}  // namespace mud::ai
