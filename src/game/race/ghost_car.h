// The time-trial ghost: a run driven again pose by pose in step with the player's race clock as a see-through
// car that never touches anything and makes no sound. The race's builder says where the ghost comes from
// (`findGhost`: a replay re-run on a worker thread, so the ghost is what this version of the game makes of the
// run); without one, or when it finds none, the stored best run's poses drive it when they were driven on
// today's version of its car and of the level. In time-trial mode only; the race screen's `ghostCar` is shown
// while the ghost drives (from the start until its recording ends, while the race runs) and fades as the
// camera comes close. A notice on the start card says whose ghost it is, or why a file meant to race here
// cannot. Decides nothing about the race.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/best_run.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"

namespace game {

// A ghost the race may drive, as `findGhost` found it.
struct GhostOffer {
  std::optional<BestRun> run;  // its car, time and poses
  std::string from;            // for the player: "YOUR BEST", a file's name
  std::string refusal;         // for the player: why a file meant to race here cannot, "" when none was refused
};

class GhostCar : public mud::Component {
public:
  // The race clock the ghost keeps step with (and the versions it checks) is the race context's run.
  explicit GhostCar(RaceContext& race) : race_(race) {}
  ~GhostCar() override;
  std::string_view TypeName() const override { return "GhostCar"; }

  // Builds the look of the recorded car under `ghostCar` (the run may be of another car than the player's).
  std::function<void(mud::Object& ghostCar, int carNumber)> dress;
  // Finds the ghost of this race. Called once, on a worker thread, when a time trial starts: it must not touch
  // the scene, and it stops early once `cancelled` reads true (the race was left first).
  std::function<GhostOffer(const std::atomic<bool>& cancelled)> findGhost;
  // Waits for it as the race starts instead (headless runs, so every run sees its ghost at the same frame).
  bool waitForGhost = false;
  // Where the notice goes; may stay unset.
  mud::Ref<mud::ui::Text> notice;

  // Opacity of the ghost's body far from the camera, and the distances over which it fades as the camera
  // comes close (a ghost in the chase camera's face would hide the road).
  static constexpr float kOpacity = 0.42f;
  static constexpr float kFadeStartM = 9.0f;
  static constexpr float kFadeEndM = 3.0f;
  static constexpr float kNearOpacity = 0.08f;

  bool hasGhost() const { return ghost_.has_value(); }
  const BestRun* ghost() const { return ghost_ ? &*ghost_ : nullptr; }
  bool driving() const { return driving_; }
  // The finder is still at work.
  bool finding() const { return pending_.valid(); }

protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

private:
  void Take(GhostOffer offer);
  void Fade(mud::Object& body) const;

  RaceContext& race_;
  std::optional<BestRun> ghost_;
  std::future<GhostOffer> pending_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  bool driving_ = false;
};

}  // namespace game
