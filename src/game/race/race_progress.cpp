/*
 * Places the player's car and the shown rivals on the track guide, then works out the gate count,
 * the next gate, the off-track sign and the marker from those distances. Update runs in a fixed
 * order: the player's new distance decides which gate is next, and PlaceMarker reads that choice.
 * Each lookup on the guide starts from the car's last distance, or from the grid until it has one.
 * Passed gates are recounted on each update from the checkpoint triggers and the completed flag.
 */
#include "game/race/race_progress.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/bodies/physics_binding.h"
#include "game/race/game_manager.h"

namespace game {

namespace {

void SetShown(const mud::ObjectRef& ref, bool shown) {
  if (mud::Object* o = ref.Get(); o && o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace

std::string RaceProgress::GateCountText(int passed, int total) {
  return "GATE " + std::to_string(passed) + " / " + std::to_string(total);
}

bool RaceProgress::GatePassed(size_t index, bool levelCompleted) const {
  const TrackGate& gate = race_.guide->gates()[index];
  if (gate.finish) return levelCompleted;
  // A gate with no object or no physics binding counts as not passed, so gateObjects may be
  // shorter than the guide's gates.
  const mud::Object* o = index < gateObjects.size() ? gateObjects[index].Get() : nullptr;
  const auto* trigger = o ? o->GetComponent<mud::physics::PhysicsBinding>() : nullptr;
  // The player's car closes a checkpoint's trigger as it crosses; no other car does.
  return trigger && !trigger->enabled();
}

bool RaceProgress::GateIsPassed(size_t index) const {
  const TrackGuide* guide = race_.guide.get();
  return guide && index < guide->gates().size() && GatePassed(index, race_.controller().isLevelCompleted);
}

float RaceProgress::LastGatePassedAtM() const {
  const TrackGuide* guide = race_.guide.get();
  float at = guide ? guide->StartAtM() : 0.0f;
  if (!guide) return at;
  const bool completed = race_.controller().isLevelCompleted;
  for (size_t i = 0; i < guide->gates().size(); ++i)
    if (GatePassed(i, completed)) at = std::max(at, guide->gates()[i].atM);
  return at;
}

// The next Update searches from atM; setting tracking_ keeps it from falling back to the grid, and
// the off-track count starts afresh.
void RaceProgress::Relocate(float atM) {
  playerAtM_ = atM;
  tracking_ = true;
  offTrackSeconds_ = 0.0f;
}

void RaceProgress::Update() {
  const TrackGuide* guide = race_.guide.get();
  if (!guide || !guide->Valid()) return;
  const GameManager* gm = &race_.controller();
  const float dt = static_cast<float>(engine().time().deltaTime());
  if (const mud::Object* car = gm->activeCar.Get(); car && car->activeInHierarchy()) {
    const glm::vec3 p = car->transform().WorldPosition();
    const auto where = tracking_ ? guide->Locate({p.x, p.z}, playerAtM_) : guide->Locate({p.x, p.z}, guide->StartAtM());
    playerAtM_ = where.distanceM;
    offTrackM_ = where.offRouteM;
    tracking_ = true;
  }
  FollowRivals();

  passed_ = 0;
  next_ = -1;
  const auto& gates = guide->gates();
  // The next gate is the first unpassed one not yet missed. With the player at 130 m, a gate at
  // 105 m is skipped (105 is not above 130 - 20) but one at 115 m is still chosen. The finish is
  // never skipped.
  for (size_t i = 0; i < gates.size(); ++i) {
    if (GatePassed(i, gm->isLevelCompleted)) {
      ++passed_;
    } else if (next_ < 0 && (gates[i].finish || gates[i].atM > playerAtM_ - kMissedGateM)) {
      next_ = static_cast<int>(i);
    }
  }
  if (mud::ui::Text* t = gm->gateCountText.Get()) t->text = GateCountText(passed_, static_cast<int>(gates.size()));

  const bool racing = gm->isGameStarted && !gm->isLevelCompleted && !gm->isLevelFailed;
  if (racing && offTrackM_ > guide->HalfWidthM() + kOffTrackMarginM) {
    offTrackSeconds_ += dt;
  } else {
    // One frame back within the margin, or out of the race, clears the count, so separate short
    // excursions never add up.
    offTrackSeconds_ = 0.0f;
  }
  offTrackShown_ = racing && offTrackSeconds_ > kOffTrackSeconds;
  SetShown(gm->offTrackSign, offTrackShown_);
  PlaceMarker(dt);
}

void RaceProgress::FollowRivals() {
  const TrackGuide& guide = *race_.guide;
  // Places match rivals by index; resizing keeps those already followed and adds new ones as not
  // tracking.
  rivalPlaces_.resize(rivals.size());
  for (size_t i = 0; i < rivals.size(); ++i) {
    const mud::Object* car = rivals[i].Get();
    // A hidden rival keeps its last place and is followed from there when it shows again.
    if (!car || !car->activeInHierarchy()) continue;
    RivalPlace& t = rivalPlaces_[i];
    const glm::vec3 p = car->transform().WorldPosition();
    t.atM = guide.Locate({p.x, p.z}, t.tracking ? t.atM : guide.StartAtM()).distanceM;
    // The first sighting replaces the default 0 instead of being compared with it.
    t.farthestM = t.tracking ? std::max(t.farthestM, t.atM) : t.atM;
    t.tracking = true;
  }
}

void RaceProgress::PlaceMarker(float dt) {
  const GameManager& gm = race_.controller();
  const TrackGuide* guide = race_.guide.get();
  mud::Object* marker = gm.nextGateMarker.Get();
  // Testing next_ here also guards the cast to an index below, since -1 means no gate.
  const bool show = marker && next_ >= 0 && !gm.isLevelCompleted && !gm.isLevelFailed;
  SetShown(gm.nextGateMarker, show);
  if (!show) return;
  const TrackGate& gate = guide->gates()[static_cast<size_t>(next_)];
  // A slow bob and turn catch the eye without pulling it off the road.
  markerPhase_ = std::fmod(markerPhase_ + dt, 1000.0f);
  // At the default height of 8.5 m the marker moves between 8.05 and 8.95 m above the road.
  const float bob = 0.45f * std::sin(markerPhase_ * 2.4f);
  // The gate's position is flat: its y is the world's z.
  const glm::vec3 ground(gate.positionM.x, guide->RoadHeightAt(gate.atM), gate.positionM.y);
  marker->transform().SetWorldPosition(ground + glm::vec3(0.0f, markerHeightM + bob, 0.0f));
  marker->transform().SetWorldRotation(glm::angleAxis(markerPhase_ * 1.3f, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace game
