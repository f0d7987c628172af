#include "game/vehicles/car_controller.h"

#include "engine/bodies/rigid_body.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "game/race/game_manager.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/driving_input.h"
#include "packages/vehiclecomp/follow_camera.h"

namespace game {
namespace {

// Both kinds of car: held now, released after the race controller's start delay. With no race controller
// the car stays held for good (a scene without a race has nothing to start).
template <class Car>
void HoldUntilTheStart(Car& car) {
  car.StopCar();
  GameManager* gm = GameManager::instance;
  if (!gm) {
    mud::Log::Line(std::string(car.TypeName()) + " on '" + car.object().Path() +
                   "': no race controller, the car stays held");
    return;
  }
  car.Invoke("StartCar", gm->gameStartTime, [&car] { car.StartCar(); });
}

// Both kinds answer automation with the same two operations.
template <class Car>
void ListHoldOperations(mud::OperationList& ops, Car& car) {
  ops.Add("StopCar", [&car] { car.StopCar(); });
  ops.Add("StartCar", [&car] { car.StartCar(); });
}

}  // namespace

// ---------------------------------------------------------------- CarController

void CarController::ListOperations(mud::OperationList& ops) { ListHoldOperations(ops, *this); }

void CarController::Awake() {
  mud::ClaimInstance(instance, *this);
  // The end-of-race override: from the moment the level is completed (not failed) the driving input brakes
  // hard at full left lock, whatever the player holds.
  if (auto* input = object().GetComponent<mud::vehicle::DrivingInput>()) {
    input->overrideActive = [] { return GameManager::instance && GameManager::instance->isLevelCompleted; };
  }
}

void CarController::Start() { HoldUntilTheStart(*this); }

void CarController::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

mud::vehicle::VehicleController* CarController::Controller() const {
  return object().GetComponent<mud::vehicle::VehicleController>();
}

mud::physics::RigidBody* CarController::Body() const { return object().GetComponent<mud::physics::RigidBody>(); }

void CarController::StopCar() {
  if (auto* c = Controller()) c->SetEnabled(false);
  if (auto* b = Body()) b->SetKinematic(true);
}

void CarController::StartCar() {
  if (auto* c = Controller()) c->SetEnabled(true);
  if (auto* b = Body()) b->SetKinematic(false);
}

// ---------------------------------------------------------------- AICarController

void AICarController::ListOperations(mud::OperationList& ops) { ListHoldOperations(ops, *this); }

void AICarController::Awake() {
  mud::ClaimInstance(instance, *this);
  // The rivals wake as the race controller shows them, once it has picked the player's car: they race that
  // car and keep the race close to it.
  if (const GameManager* gm = GameManager::instance)
    if (auto* o = Opponent()) o->player = gm->activeCar;
  ListenForTheFinish();
}

void AICarController::ListenForTheFinish() {
  // The track triggers tell the race controller when an opponent reaches the finish; this one stops its own
  // car there (before the race learns whether it was lost).
  GameManager* gm = GameManager::instance;
  if (!gm || race_) return;
  race_ = gm;
  finishListener_ = gm->opponentReachedFinish.Add([this](mud::Object& car) {
    if (&car == &object()) StopCar();
  });
}

void AICarController::Start() {
  ListenForTheFinish();  // a race controller that came up after this car
  HoldUntilTheStart(*this);
}

void AICarController::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
  if (GameManager* gm = race_.Get()) gm->opponentReachedFinish.Remove(finishListener_);
}

mud::ai::OpponentCar* AICarController::Opponent() const { return object().GetComponent<mud::ai::OpponentCar>(); }

void AICarController::StopCar() {
  if (auto* o = Opponent()) o->engineRunning = false;
}

void AICarController::StartCar() {
  if (auto* o = Opponent()) o->engineRunning = true;
}

// ---------------------------------------------------------------- race controller hooks

void ConnectFollowCamera(GameManager& gm) {
  gm.setCameraTarget = [&gm](mud::Object* target) {
    mud::Object* cam = gm.cam.Get();
    auto* follow = cam ? cam->GetComponentInChildren<mud::vehicle::FollowCamera>() : nullptr;
    MUD_ASSERT(follow, "ConnectFollowCamera is for a race whose cam carries the follow camera");
    if (follow) follow->target = target;
  };
}

}  // namespace game
