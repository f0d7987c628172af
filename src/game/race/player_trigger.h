// The track triggers on every car: turns the physics contact reports of the car into race events — gate
// notices and cues, time bonuses, the finish, failure zones, stunt-zone slow motion — and watches the
// player's heading against the last wrong-way marker. Only the car tagged "Player" reacts to gates and
// zones; every other car reacts to the finish line alone. Reports outcomes to GameManager; owns no state
// of the race itself. Needs the engine core, the physics bridge and the floating notices.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace game {

class GameManager;

class PlayerTrigger : public mud::Component {
public:
  std::string_view TypeName() const override { return "PlayerTrigger"; }

  static constexpr const char* kStartPointNotice = "STARTPOINT CROSSED";
  static constexpr const char* kCheckPointNotice = "CHECKPOINT CROSSED";
  static constexpr const char* kTimeBonusPrefix = "Time Bonus  ++ ";
  // Wrong-way driving must last longer than this, without a break, before the warning shows.
  static constexpr double kWrongWaySeconds = 3.0;
  static constexpr float kStuntTimeScale = 0.5f;

  // Once per frame for the player's car, whatever the race state: shows the warning after more than three
  // seconds of pointing against the last marker entered, hides it on the first frame pointing right again.
  void WrongeWayIdentifier();

  // What the track rules need of a race scene and do not test while racing: every gate has a collider and
  // a child marker, every checkpoint its CheckPointsInfo, every marker and zone its collider, and the scene
  // a "Canvas". One line per fault, naming the object; empty when the scene is sound. Scene builders call it
  // once built (and check themselves that every opponent can be stopped at the finish).
  static std::vector<std::string> CheckTrackContent(const mud::Scene& scene);

  // "Time Bonus  ++ " and the seconds in their shortest decimal form (10 → "10", 7.5 → "7.5").
  static std::string TimeBonusText(float seconds);

  void OnTriggerEnter(mud::Object& other) override;
  void OnTriggerStay(mud::Object& other) override;
  void OnTriggerExit(mud::Object& other) override;
  void OnCollisionEnter(mud::Object& other) override;

  // Read-only views for the HUD of tests and automation.
  bool isPlayerCar() const { return isPlayer; }
  double wrongWaySeconds() const { return wrongWayTimer; }

protected:
  void Start() override;
  void Update() override;

private:
  GameManager* Gm() const;
  void CloseGate(mud::Object& gate);
  void SetStuntTimeScale(float scale);

  mud::Ref<GameManager> gm;
  // The last wrong-way marker the player's car entered; its forward axis is the way the track is driven.
  mud::ObjectRef currentWrongwayColliderTransform;
  bool isPlayer = false;
  double wrongWayTimer = 0.0;
};

}  // namespace game
