// The game mode of one race as an object, chosen from the stored "Mode" as the race controller is created:
// free ride (0), race against rivals (1), time trial (2), or, for any other value, a mode with none of their
// rules. A mode owns the race's clock (the physics steps of racing; the race time and the time-trial
// countdown are worked out from it), its outcome rule (whether running out of time fails the level), what it
// puts on the track (the rivals, the clock), its unlock rule (the count a completion raises and the mode it
// opens) and its position rule (whether the place in the field is shown). The controller's mode flags
// (isSinglePlayerMode, ...) mirror it for the readers the game's rules name. Depends on the engine core and
// the store's keys; no scene objects.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/engine.h"

namespace game {

// The race's clock: the physics steps of racing, from the start signal to the outcome, never while paused
// (the controller counts one for each such step).
class RaceClock {
public:
  void CountStep() { ++steps_; }
  int64_t steps() const { return steps_; }
  double Seconds() const;
  // The steps counted since the last call: what the countdown is lowered by, frame by frame.
  int64_t TakeNewSteps();

private:
  int64_t steps_ = 0;
  int64_t taken_ = 0;
};

class RaceMode {
public:
  // The mode the stored "Mode" value names; any other value gives a mode with no rules of its own.
  static std::unique_ptr<RaceMode> For(int storedMode);
  virtual ~RaceMode() = default;

  // The stored value it was chosen for (what the records and the design events are keyed by).
  int number() const { return number_; }
  // One of the three modes the game offers; an unlisted one leaves the scene's clock and rivals as built.
  virtual bool listed() const { return false; }

  RaceClock& clock() { return clock_; }
  const RaceClock& clock() const { return clock_; }

  // ---- what the mode puts on the track, and its outcome rule
  virtual bool RivalsRace() const { return false; }  // the rivals are shown and driven
  virtual bool RunsCountdown() const { return false; }  // the clock counts the allowance down; below 0 fails
  virtual bool RacesTheBestRun() const { return false; }  // the best run so far drives beside the player

  // ---- the unlock rule: what completing `level` of this mode opens, written to the store. The count opens
  // the next level only when `level` is the highest open one; the next mode opens on every fifth level
  // (by "level" alone, raised count or not).
  struct Opened {
    int level = 0;  // the level the count now opens; 0 when none
    int mode = -1;  // the mode opened for the first time; -1 when none
  };
  Opened UnlockAfterCompleting(mud::Engine& engine, int level) const;

  // ---- the position rule: the player's place in the field shown on the HUD and the results
  virtual bool ShowsPlace() const { return false; }

protected:
  explicit RaceMode(int number) : number_(number) {}
  // The store key of this mode's count of open levels, the flag of the mode it opens and that mode's number.
  virtual std::string_view CountKey() const { return {}; }
  virtual std::string_view OpensModeFlag() const { return {}; }
  virtual int OpensMode() const { return -1; }

private:
  int number_;
  RaceClock clock_;
};

}  // namespace game
