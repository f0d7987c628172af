// Car start control: holds every car still from the moment it shows until the race controller's start
// delay has passed, then releases it. CarController holds the player's car (its controller switched off and
// its rigid body kinematic); AICarController holds an opponent (its engine off) and points it at the player's
// chosen car. Reads GameManager's start delay; must not depend on the car physics behind the vehicle
// packages' components.
#pragma once
#include "engine/core/engine.h"

namespace mud::vehicle {
class VehicleController;
}
namespace mud::physics {
class RigidBody;
}
namespace mud::ai {
class OpponentCar;
}

namespace game {

class GameManager;

// On every selectable player car, beside its VehicleController and RigidBody.
class CarController : public mud::Component {
public:
  std::string_view TypeName() const override { return "CarController"; }
  void ListOperations(mud::OperationList& ops) override;

  // The most recently created one; cleared when it goes (only if it still points here).
  static inline thread_local CarController* instance = nullptr;

  // The controller on this object is switched off and the rigid body made kinematic: the car is held.
  void StopCar();
  // Both reversed: the car drives. Run by the delayed call "StartCar".
  void StartCar();

protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  mud::vehicle::VehicleController* Controller() const;
  mud::physics::RigidBody* Body() const;
};

// On every opponent car, beside its OpponentCar.
class AICarController : public mud::Component {
public:
  std::string_view TypeName() const override { return "AICarController"; }
  void ListOperations(mud::OperationList& ops) override;

  static inline thread_local AICarController* instance = nullptr;

  // The opponent's engine stops: no drive, brakes held (the start, and its crossing of the finish line).
  void StopCar();
  // The engine runs and the AI drives. Run by the delayed call "StartCar".
  void StartCar();

protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  mud::ai::OpponentCar* Opponent() const;
  void ListenForTheFinish();

  // The race controller this opponent listens to for its own arrival at the finish.
  mud::Ref<GameManager> race_;
  int finishListener_ = 0;
};

// Points the race controller's camera hook at the player vehicle package's follow camera on `cam` (or below
// it): ActiveVehicleCamera then makes it chase the active car. Scene builders call it once.
void ConnectFollowCamera(GameManager& gm);

}  // namespace game
