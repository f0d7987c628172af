#include "packages/vehiclecomp/player_car.h"

#include <cmath>

#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/core/log.h"

namespace mud::vehicle {

PlayerCar::~PlayerCar() = default;

physics::RigidBody* PlayerCar::body() const { return object().GetComponent<physics::RigidBody>(); }

void PlayerCar::Awake() {
  physics::PhysicsScene* physics = physics::PhysicsScene::Of(*this);
  if (!physics) {
    Log::Line("vehicle: '" + object().Path() + "' is in a scene without physics; the car is not made");
    return;
  }
  const Transform& t = object().transform();
  const glm::vec3 forward = t.Forward();
  const float yaw = std::atan2(-forward.x, -forward.z);
  car_ = std::make_unique<RaycastCar>(physics->world(), profile, t.WorldPosition(), yaw, physics::PackObjectId(object().id()));
  car_->SetSurfaceMap(surface);
  // The chassis carries the object's tag, so track triggers that test tags see the car as its object.
  auto* rb = body();
  if (!rb) rb = object().AddComponent<physics::RigidBody>();
  rb->mass = profile.massKg;
  rb->WrapBody(car_->Body());
  // Forces go on after every component's FixedUpdate (the driving input), just before the world steps; the
  // hook runs even while this controller is switched off, so the car still rolls on its wheels.
  physics->AddStepHook(*this, [this](float dt) { PhysicsStep(dt); });
}

void PlayerCar::OnDestroy() {
  if (physics::PhysicsScene* physics = physics::PhysicsScene::Of(*this)) physics->RemoveStepHooks(id());
  car_.reset();
}

void PlayerCar::PhysicsStep(float dt) {
  if (!car_ || !object().activeInHierarchy()) return;
  const physics::RigidBody* rb = body();
  if (rb && rb->isKinematic()) {
    applied_ = DriveInput{};
    return;  // frozen: nothing to drive, and no input may build up behind the hold
  }
  if (!enabled()) {
    DriveInput coast;
    coast.brake = std::fabs(car_->ForwardSpeedMps()) > 1.0f ? kCoastBrake : 0.0f;
    applied_ = coast;
  } else {
    applied_ = driveInput();
  }
  car_->FixedUpdate(applied_, dt);
  ClearNitroPush();
}

void PlayerCar::Update() { PlaceWheels(); }

void PlayerCar::PlaceWheels() {
  if (!car_) return;
  const CarTuning& t = car_->Tuning();
  const Transform& carT = object().transform();
  for (int i = 0; i < 4; ++i) {
    Object* wheel = wheelObjects[i].Get();
    if (!wheel) continue;
    const WheelState& w = car_->Wheels()[i];
    // In the car's own frame, so the wheel sits where the chassis is now drawn (the state was taken before
    // the last step moved the body).
    const glm::vec3 local = t.hardpointsLocal[i] - kCarUpLocal * w.suspensionLengthMeters;
    const glm::quat spin = glm::angleAxis(-w.steerAngleRad, kCarUpLocal) * glm::angleAxis(w.spinAngleRad, kCarRightLocal);
    if (wheel->parent() == &object()) {
      wheel->transform().localPosition = local;
      wheel->transform().localRotation = spin;
    } else {
      wheel->transform().SetWorldPosition(carT.TransformPoint(local));
      wheel->transform().SetWorldRotation(carT.WorldRotation() * spin);
    }
  }
}

float PlayerCar::SpeedMps() const { return car_ ? car_->ForwardSpeedMps() : 0.0f; }
int PlayerCar::CurrentGear() const { return car_ ? car_->Gear() : 0; }
float PlayerCar::EngineRpm() const { return car_ ? car_->EngineRpm() : 0.0f; }

void PlayerCar::ResetCar() {
  if (!car_) return;
  car_->RightInPlace();
  // The transform jumps with the body at once, so nothing reads the old pose this frame.
  if (auto* rb = body()) rb->SyncTransformFromBody();
}

void PlayerCar::ResetToSafePoint() {
  if (!car_) return;
  car_->ResetToSafePoint();
  if (auto* rb = body()) rb->SyncTransformFromBody();
}

bool PlayerCar::PlaceOnGround(const glm::vec3& groundPointWorld, float yawRadians) {
  if (!car_) return false;
  car_->PlaceOnGround(groundPointWorld, yawRadians);
  if (auto* rb = body()) rb->SyncTransformFromBody();
  return true;
}

bool PlayerCar::WheelInContact(int i) const { return car_ && i >= 0 && i < 4 && car_->Wheels()[i].inContact; }

}  // namespace mud::vehicle
