// The replay viewer of a race scene: shows a replay over the scene's own track with the scene's own cars,
// which it moves pose by pose from the replay's timeline (baked by re-running the replay on a worker thread)
// while the race underneath stands still. Play and pause, 0.25x to 4x, a scrub bar with the gates marked,
// one recorded frame on or back, four cameras (chase, bumper, trackside, a free orbit round the car), the
// race time, speed and place; keys and pad work it too. Closing puts everything back as the viewer found it
// (the result panel, the cars where they stood, the clock's scale), or leaves for where it was opened from.
// Reads the race scene and its timeline; decides nothing of the race.
#pragma once
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_timeline.h"

namespace game::replay {

class ReplayViewer : public mud::Component {
public:
  std::string_view TypeName() const override { return "ReplayViewer"; }
  void ListOperations(mud::OperationList& ops) override;

  enum class CameraMode { Chase = 0, Bumper = 1, Trackside = 2, Orbit = 3 };
  static constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

  // ---- wired by the scene builder
  mud::ObjectRef screen;      // the viewer's own screen, shown while it is open
  mud::ObjectRef raceScreen;  // the race's HUD and panels, hidden meanwhile
  mud::Ref<mud::ui::Slider> scrub;
  mud::ObjectRef gateMarks;   // where a tick per gate goes, over the scrub bar
  mud::Ref<mud::ui::Text> timeText, kmhText, placeText, gateText, speedLabel, cameraLabel, playLabel, status, title;
  std::vector<mud::ObjectRef> controls;  // shown once the replay is laid out (Close is always there)
  mud::ObjectRef eye;         // the viewer's camera: a FollowCamera for the chase and bumper views, placed by hand otherwise
  std::vector<glm::vec3> trackside;  // places beside the track the trackside camera stands at
  // Lays a replay out for watching (re-runs it); called on a worker thread, so it must not touch the scene.
  // Sets `progress` (0..1) as it goes and stops early once `cancelled` reads true; null when it cannot.
  using Bake = std::function<std::shared_ptr<const ReplayTimeline>(const Replay&, const std::atomic<bool>& cancelled,
                                                                    std::atomic<float>& progress, std::string& error)>;
  Bake bake;
  bool waitForBake = false;  // headless: the timeline is laid out before the next frame goes on
  // What Close does for a viewer opened from elsewhere (a level list): leave for it. Unset: back to the race.
  std::function<void()> leave;
  // The race's own recording of this run, for WatchThisRun (the result panels' WATCH REPLAY).
  std::function<std::optional<Replay>()> thisRun;
  // This race's level as replays name it ("3", "custom:my track"), and as the heading names it ("LEVEL 3",
  // a player's own level by its name).
  std::string levelId;
  std::string levelTitle;

  // The replay a level list asked the race scene being built to show (the store's kWatchReplay, taken once
  // whatever becomes of it, so no later race opens a viewer it was never asked for): a run of `levelId` in
  // the stored mode, or nullopt (with a log line when the file is not one). A scene that takes one runs no
  // race (RaceContext::showsReplayOnly).
  static std::optional<Replay> TakeWatchRequest(mud::Engine& engine, const std::string& levelId);
  // Shows `replay` as the scene starts; Close then leaves for the list it came from, which Home opens at
  // (the store's kReturnToLevelList: the mode, then `listPlace`: the level's number, "custom:" + the id of a
  // player's own level on the CUSTOM page, or "daily" for the DAILY entry).
  void OpenAtStart(Replay replay, std::string listPlace);

  // ---- what the player (and automation) can do
  void WatchThisRun();
  void Open(Replay replay, std::string heading);
  void PlayPause();
  void Speed();   // the next speed, 4x back to 0.25x
  void Slower();
  void Camera();  // the next camera
  void StepFrame();
  void StepBack();
  void SeekToGate(int gate);
  void SeekSeconds(double raceSeconds);
  void SeekStep(double step);
  void Close();

  bool open() const { return open_; }
  bool ready() const { return timeline_ != nullptr; }
  bool playing() const { return playing_; }
  double playhead() const { return playhead_; }  // physics steps into the replay
  float speed() const { return kSpeeds[speedIndex_]; }
  CameraMode camera() const { return camera_; }
  const ReplayTimeline* timeline() const { return timeline_.get(); }

protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  struct Saved {
    mud::ObjectRef object;
    bool active = false;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  void TakeTimeline(std::shared_ptr<const ReplayTimeline> timeline, const std::string& error);
  void Keys();
  void Show();  // the cars, the camera and the HUD at the playhead
  void PlaceEye(const mud::Object& car, double dt);
  void MarkGates();
  void Restore();

  bool open_ = false;
  bool playing_ = false;
  std::optional<double> pendingSeek_;  // asked for while the replay was still being laid out
  std::optional<int> pendingGate_;
  std::optional<double> pendingSeconds_;
  double playhead_ = 0;
  float lastScrub_ = -1;
  int speedIndex_ = 2;
  CameraMode camera_ = CameraMode::Chase;
  float orbitRad_ = 0.0f;
  size_t tracksidePlace_ = 0;
  float timeScaleBefore_ = 1.0f;
  bool screenWasShown_ = false;
  std::vector<Saved> saved_;
  std::vector<mud::ObjectRef> cars_;  // the timeline's cars in the scene
  std::shared_ptr<const ReplayTimeline> timeline_;
  std::future<std::shared_ptr<const ReplayTimeline>> baking_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<float>> progress_ = std::make_shared<std::atomic<float>>(0.0f);
  std::shared_ptr<std::string> bakeError_ = std::make_shared<std::string>();
  std::optional<Replay> atStart_;
  std::string listPlace_;
};

}  // namespace game::replay
