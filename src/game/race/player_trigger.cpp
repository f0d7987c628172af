/*
 * Turns the contacts reported for a car into race events. An enter report is sorted by the other
 * object's tag and ends in a notice, a sound, extra time or a call on the GameManager. Gates and
 * stunt zones are used up by switching off their collider, and the trigger handlers test that same
 * switch before acting. Start must have run before contacts count for the player, because it sets
 * isPlayer and the manager reference. Wrong-way driving is handled in two halves: entering a
 * marker only remembers it, and Update compares the car's heading with it frame by frame.
 */
#include "game/race/player_trigger.h"

#include <charconv>

#include <glm/geometric.hpp>

#include "engine/bodies/colliders.h"
#include "engine/core/log.h"
#include "game/race/check_points_info.h"
#include "game/race/game_manager.h"
#include "game/race/popping_text_controller.h"
#include "game/race/track_tags.h"
#include "game/settings/audio_script.h"

namespace game {

namespace {

// The collider the car touched on a track object; null when the object has none.
mud::physics::PhysicsBinding* ColliderOf(const mud::Object& other) { return other.GetComponent<mud::physics::PhysicsBinding>(); }

// A gate or zone whose collider was switched off is spent: it reports nothing more, whatever the physics
// world still sees of it.
bool IsSpent(mud::Object& other) {
  const mud::physics::PhysicsBinding* collider = ColliderOf(other);
  // An object with no collider at all does not count as spent, so its reports are still handled.
  return collider && !collider->enabled();
}

void SetShown(const mud::ObjectRef& panel, bool shown) {
  if (mud::Object* o = panel.Get()) o->SetActive(shown);
}

void PlayCheckPointCue() {
  if (AudioScript::instance) AudioScript::instance->PlayCheckPointSound();
}

}  // namespace

std::string PlayerTrigger::TimeBonusText(float seconds) {
  char digits[32];
  // Without a format argument to_chars picks the shortest text that reads back as the same float,
  // which can be an exponent: 100000 gives "1e+05". It writes no terminating zero, so the string
  // is built from the range up to end.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, seconds);
  return std::string(kTimeBonusPrefix) + (ec == std::errc() ? std::string(digits, end) : std::string("0"));
}

std::vector<std::string> PlayerTrigger::CheckTrackContent(const mud::Scene& scene) {
  std::vector<std::string> problems;
  auto problem = [&problems](const mud::Object& o, const std::string& what) {
    problems.push_back("'" + o.Path() + "' (" + o.tag() + "): " + what);
  };
  bool canvas = false;
  for (const auto& owned : scene.objects()) {
    const mud::Object& o = *owned;
    if (o.destroyed()) continue;
    if (o.name() == PoppingTextController::kCanvasName) canvas = true;
    const bool gate = o.CompareTag(tags::kStartPoint) || o.CompareTag(tags::kCheckPoint);
    // These tags are acted on only in the OnTrigger handlers, so a solid collider would not do for
    // them.
    const bool triggerOnly = gate || o.CompareTag(tags::kWrongWayCheckpoint) || o.CompareTag(tags::kFinish) ||
                             o.CompareTag(tags::kStunt);
    if (triggerOnly && !o.GetComponent<mud::physics::TriggerVolume>()) problem(o, "has no trigger volume");
    // Failure objects are handled both as triggers and as solid collisions, so either kind of
    // collider is enough.
    if (o.CompareTag(tags::kFailed) && !ColliderOf(o)) problem(o, "has no collider");
    if (gate && o.childCount() == 0) problem(o, "has no child marker to show when crossed");
    if (o.CompareTag(tags::kCheckPoint) && !o.GetComponent<CheckPointsInfo>()) problem(o, "has no CheckPointsInfo");
  }
  if (!canvas) problems.push_back("the scene has no object named 'Canvas' for the notices");
  return problems;
}

GameManager* PlayerTrigger::Gm() const { return gm.Get(); }

void PlayerTrigger::Start() {
  PoppingTextController::Initialize(engine());
  PoppingTextController::InitializeTime(engine());
  isPlayer = object().CompareTag(tags::kPlayer);
  // Stays empty when there is no controller at this moment; the handlers therefore test the
  // manager before using it.
  gm = GameManager::instance;
}

void PlayerTrigger::Update() {
  if (isPlayer) WrongeWayIdentifier();
}

void PlayerTrigger::WrongeWayIdentifier() {
  mud::Object* marker = currentWrongwayColliderTransform.Get();
  // Until a first marker has been entered there is no direction to compare with.
  if (!marker) return;
  const glm::vec3 a = glm::normalize(object().transform().Forward());
  const glm::vec3 b = glm::normalize(marker->transform().Forward());
  GameManager* manager = Gm();
  // A negative dot product means the headings are more than 90 degrees apart: 120 degrees gives
  // -0.5 and counts as wrong, 60 degrees gives 0.5 and does not. Exactly sideways is 0 and passes
  // as right.
  if (glm::dot(a, b) < 0.0f) {
    // Scaled frame time: a paused game stands the timer still.
    wrongWayTimer += engine().time().deltaTime();
    if (wrongWayTimer > kWrongWaySeconds && manager) {
      // The buzz goes with the sign coming up, once each time it does.
      const mud::Object* sign = manager->wrongWayPanel.Get();
      // The sign's state has to be read before SetShown below turns it on, or the buzz would never
      // play.
      if (sign && !sign->activeSelf() && AudioScript::instance) AudioScript::instance->PlayWrongWaySound();
      SetShown(manager->wrongWayPanel, true);
    }
  } else {
    if (manager) SetShown(manager->wrongWayPanel, false);
    // Separate spells do not add up: two seconds against the marker, one frame right and two more
    // seconds show no warning.
    wrongWayTimer = 0.0;
  }
}

void PlayerTrigger::CloseGate(mud::Object& gate) {
  // With the collider off, IsSpent drops later trigger reports from this gate, so its notice and
  // time bonus come once.
  if (mud::physics::PhysicsBinding* collider = ColliderOf(gate)) collider->SetEnabled(false);
  if (mud::Object* marker = gate.child(0))
    marker->SetActive(true);
  else
    mud::Log::Line("Gate '" + gate.Path() + "' has no child marker to show");
}

void PlayerTrigger::SetStuntTimeScale(float scale) {
  // A paused game stays paused: nothing a contact report says may lift the pause.
  mud::Time& time = engine().time();
  if (time.timeScale() == 0.0f) return;
  time.SetTimeScale(scale);
}

void PlayerTrigger::OnTriggerEnter(mud::Object& other) {
  if (IsSpent(other)) return;
  GameManager* manager = Gm();

  if (other.CompareTag(tags::kStartPoint)) {
    if (!isPlayer) return;
    PoppingTextController::Createfloatingtext(kStartPointNotice, object());
    CloseGate(other);
    PlayCheckPointCue();
  } else if (other.CompareTag(tags::kCheckPoint)) {
    if (!isPlayer) return;
    PoppingTextController::Createfloatingtext(kCheckPointNotice, object());
    PlayCheckPointCue();
    // Outside time trial the checkpoint still gives its notice and cue and is closed; only the
    // added time is left out.
    if (manager && manager->isTimeTrialMode) {
      const CheckPointsInfo* info = other.GetComponent<CheckPointsInfo>();
      if (info) {
        manager->levelTime += info->timeToAdd;
        PoppingTextController::CreateFloatingTimeText(TimeBonusText(info->timeToAdd));
      } else {
        mud::Log::Line("Checkpoint '" + other.Path() + "' has no CheckPointsInfo; no time added");
      }
    }
    CloseGate(other);
  } else if (other.CompareTag(tags::kWrongWayCheckpoint)) {
    if (!isPlayer) return;
    // Markers are not switched off, so one can be entered again, and the latest entered replaces
    // the one before. The timer carries on across the change.
    currentWrongwayColliderTransform = &other;
  } else if (other.CompareTag(tags::kFinish)) {
    if (isPlayer) {
      if (manager) manager->LevelCompleted();
    } else {
      if (manager)
        manager->OpponentReachedFinish(object());
      else
        mud::Log::Line("Car '" + object().Path() + "' reached the finish with no race controller to stop it");
    }
  } else if (other.CompareTag(tags::kFailed)) {
    if (isPlayer && manager) manager->LevelFailed(GameManager::FailReason::LeftTheCourse);
  } else if (other.CompareTag(tags::kStunt)) {
    if (isPlayer) SetStuntTimeScale(kStuntTimeScale);
  }
}

void PlayerTrigger::OnTriggerStay(mud::Object& other) {
  if (!isPlayer || IsSpent(other)) return;
  // Every step inside the zone writes the slow motion again, also over a failed level's 0.3.
  if (other.CompareTag(tags::kStunt)) SetStuntTimeScale(kStuntTimeScale);
}

void PlayerTrigger::OnTriggerExit(mud::Object& other) {
  // Leaving a zone that is already spent must not touch the time scale again.
  if (!isPlayer || IsSpent(other) || !other.CompareTag(tags::kStunt)) return;
  SetStuntTimeScale(1.0f);
  // Each stunt zone slows the game down once.
  if (mud::physics::PhysicsBinding* collider = ColliderOf(other)) collider->SetEnabled(false);
}

void PlayerTrigger::OnCollisionEnter(mud::Object& other) {
  // Solid failure objects arrive here, while those with a trigger volume come through
  // OnTriggerEnter; both fail the level for the same reason.
  if (!isPlayer || !other.CompareTag(tags::kFailed)) return;
  if (GameManager* manager = Gm()) manager->LevelFailed(GameManager::FailReason::LeftTheCourse);
}

}  // namespace game
