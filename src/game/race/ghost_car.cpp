#include "game/race/ghost_car.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/view/camera.h"
#include "engine/view/mesh_renderer.h"
#include "game/race/game_manager.h"
#include "game/race/race_records.h"

namespace game {

GhostCar::~GhostCar() { cancelled_->store(true); }

void GhostCar::OnDestroy() {
  // A finder still at work stops at its next look at the flag; its future is let go with the component.
  cancelled_->store(true);
}

void GhostCar::Start() {
  mud::Object* body = race_.screen().ghostCar.Get();
  if (body) body->SetActive(false);
  const RaceMode& mode = race_.mode();
  // Under a replay no race is run, so there is nothing to race a ghost against.
  if (!body || !mode.RacesTheBestRun() || race_.showsReplayOnly) return;
  if (findGhost) {
    pending_ = std::async(std::launch::async, [find = findGhost, cancelled = cancelled_] { return find(*cancelled); });
    if (waitForGhost) Take(pending_.get());
    return;
  }
  const PlayerRun* clock = &race_.run();
  GhostOffer stored;
  // The best of the race's own board: an assisted race is raced against the assisted best.
  const bool assisted = race_.assists.AnyDriving();
  stored.run = RaceRecords::GhostFor(engine(), mode.number(), race_.controller().RecordsLevel(), clock->levelVersion,
                                     [clock](int car) { return clock->CarVersion(car); }, clock->limits,
                                     assisted ? RecordBoard::Assisted : RecordBoard::Unassisted);
  stored.from = assisted ? "YOUR ASSISTED BEST" : "YOUR BEST";
  Take(std::move(stored));
}

void GhostCar::Take(GhostOffer offer) {
  if (!offer.refusal.empty()) mud::Log::Line("ghost: " + offer.refusal);
  if (offer.run && offer.run->recording.Empty()) offer.run.reset();
  ghost_ = std::move(offer.run);
  if (mud::ui::Text* text = notice.Get()) {
    std::string line = ghost_ ? "GHOST: " + offer.from + "  " + RaceTimeText(ghost_->timeMs / 1000.0) : std::string();
    if (!offer.refusal.empty()) line += (line.empty() ? "" : "\n") + offer.refusal;
    text->text = line;
    text->object().SetActive(!line.empty());
  }
  if (mud::Object* body = race_.screen().ghostCar.Get(); ghost_ && body && dress) dress(*body, ghost_->carNumber);
}

void GhostCar::Fade(mud::Object& body) const {
  const mud::view::Camera* camera = mud::view::Camera::Main(engine());
  if (!camera) return;
  const float d = glm::length(camera->object().transform().WorldPosition() - body.transform().WorldPosition());
  const float near = std::clamp((d - kFadeEndM) / (kFadeStartM - kFadeEndM), 0.0f, 1.0f);
  const float opacity = kNearOpacity + (kOpacity - kNearOpacity) * near;
  for (mud::Object* part : body.children())
    if (auto* r = part->GetComponent<mud::view::MeshRenderer>()) r->opacity = opacity;
}

void GhostCar::LateUpdate() {
  if (pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) Take(pending_.get());
  const PlayerRun* clock = &race_.run();
  const GameManager* gm = &race_.controller();
  mud::Object* body = gm->ghostCar.Get();
  if (!body) return;
  std::optional<GhostPose> pose;
  // Paused, the clock stands and so does the ghost; once the race is decided it leaves the track.
  if (ghost_ && gm->isGameStarted && !gm->isLevelCompleted && !gm->isLevelFailed)
    pose = ghost_->recording.PoseAt(static_cast<double>(clock->raceSteps()));
  driving_ = pose.has_value();
  if (body->activeSelf() != driving_) body->SetActive(driving_);
  if (!pose) return;
  body->transform().SetWorldPosition(pose->positionM);
  body->transform().SetWorldRotation(pose->rotation);
  Fade(*body);
}

}  // namespace game
