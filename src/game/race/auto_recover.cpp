/*
 * Runs two timers, one for being off the track and one for being stuck, and triggers BackToTrack's
 * own button when either reaches its limit. Each timer needs an unbroken stretch: one step without
 * its cause sets it back to 0.
 */
#include "game/race/auto_recover.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/race/back_to_track.h"
#include "game/race/game_manager.h"
#include "game/race/race_progress.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void AutoRecover::FixedUpdate() {
  const GameManager& gm = race_.controller();
  const mud::Object* car = gm.activeCar.Get();
  const auto* controller = car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
  // Only while the race runs: never on the grid, never once it is decided or being left.
  if (!controller || !gm.isGameStarted || gm.isLevelCompleted || gm.isLevelFailed || gm.isLeaving) {
    offTrackSeconds_ = stuckSeconds_ = 0.0f;
    return;
  }
  const float dt = static_cast<float>(mud::Time::kFixedDeltaSeconds);
  offTrackSeconds_ = race_.progress().offTrackShown() ? offTrackSeconds_ + dt : 0.0f;
  const mud::vehicle::DriveInput& pedals = controller->driveInput();
  const bool trying = pedals.throttle >= kPedalHeld || pedals.brake >= kPedalHeld;
  // Up().y is the cosine of the tilt, so below 0.3 means more than about 72 degrees from upright,
  // a car on its roof included.
  const bool onItsSide = car->transform().Up().y < 0.3f;
  const bool goingNowhere = std::fabs(controller->SpeedMps()) < kStuckSpeedMps && (trying || onItsSide);
  stuckSeconds_ = goingNowhere ? stuckSeconds_ + dt : 0.0f;
  if (offTrackSeconds_ < kOffTrackSeconds && stuckSeconds_ < kStuckSeconds) return;
  BackToTrack* back = backToTrack.Get();
  if (!back) return;
  // The button returns nothing and may decline, so only a risen count proves that the car was
  // moved.
  const int before = back->timesUsed();
  back->BackToTrackButton();
  // Cleared even after a declined try, so the next one waits the full time again instead of coming
  // every step.
  offTrackSeconds_ = stuckSeconds_ = 0.0f;
  if (back->timesUsed() > before) {
    ++recoveries_;
    mud::Log::Line("Back to the track by itself (" + std::to_string(recoveries_) + ")");
  }
}

}  // namespace game
