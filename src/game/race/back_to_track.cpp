#include "game/race/back_to_track.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "game/race/game_manager.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void BackToTrack::ListOperations(mud::OperationList& ops) {
  ops.Add("BackToTrackButton", [this] { BackToTrackButton(); });
}

void BackToTrack::BackToTrackButton() {
  GameManager* gm = &race_.controller();
  RaceProgress* race = &race_.progress();
  const TrackGuide* guide = race_.guide.get();
  if (!guide || !guide->Valid()) return;
  // The same window as the pause: not while the cars are held at the start, not once the race is decided,
  // not while it is being left.
  if (!gm->isGameStarted || gm->isLevelCompleted || gm->isLevelFailed || gm->isLeaving) return;
  mud::Object* car = gm->activeCar.Get();
  auto* controller = car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
  if (!controller) return;

  std::vector<glm::vec2> occupied, coming;
  for (size_t i = 0; i < others.size(); ++i) {
    const mud::Object* o = others[i].Get();
    if (!o || !o->activeInHierarchy()) continue;
    const glm::vec3 p = o->transform().WorldPosition();
    occupied.push_back({p.x, p.z});
    if (i >= seen_.size() || !seen_[i].known) continue;
    for (float t = kComingStepSeconds; t <= kComingSeconds + 1e-4f; t += kComingStepSeconds)
      coming.push_back(glm::vec2(p.x, p.z) + seen_[i].velocityMps * t);
  }
  const TrackPlacement placed =
      guide->BackOnTrack(race->playerAtM(), race->offTrackM(), race->LastGatePassedAtM(), occupied, coming);
  constexpr float kDegToRad = 3.14159265358979f / 180.0f;
  if (!controller->PlaceOnGround(placed.groundM, placed.headingDeg * kDegToRad)) {
    mud::Log::Line("BackToTrack: the car cannot be moved");
    return;
  }
  race->Relocate(placed.atM);
  last_ = placed;
  ++timesUsed_;
  if (gm->isGamePaused) gm->ResumeButton();
}

void BackToTrack::Update() {
  const float dt = static_cast<float>(engine().time().deltaTime());
  if (dt <= 0.0f) return;  // paused: the cars keep the speeds they had
  // Faster than any car drives: a car put somewhere else (a reset), not a speed.
  constexpr float kJumpMps = 90.0f;
  seen_.resize(others.size());
  for (size_t i = 0; i < others.size(); ++i) {
    const mud::Object* o = others[i].Get();
    Seen& seen = seen_[i];
    if (!o || !o->activeInHierarchy()) {
      seen.known = false;
      continue;
    }
    const glm::vec3 p3 = o->transform().WorldPosition();
    const glm::vec2 p(p3.x, p3.z);
    const glm::vec2 v = (p - seen.positionM) / dt;
    seen.velocityMps = seen.known && glm::length(v) < kJumpMps ? v : glm::vec2(0.0f);
    seen.positionM = p;
    seen.known = true;
  }
}

}  // namespace game
