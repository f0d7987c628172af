/*
 * Plays a replay over the race scene by moving the scene's own cars along a timeline laid out in
 * the background. Open stops the game clock, saves the cars and starts the bake; Update polls for
 * the result, and TakeTimeline then turns the controls on. From there each Update handles keys and
 * scrubbing, advances the playhead, poses the cars in Show and places the camera last. The
 * playhead, a fractional step number, is what the seeks and the drawing share. Restore undoes what
 * Open changed, so it has to run before the race goes on or is left.
 */
#include "game/replay/replay_viewer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/race/best_run.h"
#include "game/race/game_manager.h"
#include "game/race/race_context.h"
#include "game/replay/replay_library.h"
#include "game/race/track_tags.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"

namespace game::replay {

namespace {

constexpr double kStepsPerSecond = kStepRateHz;
constexpr double kSkipSeconds = 5.0;       // a left or right key while playing
constexpr float kOrbitRadiusM = 10.0f;
constexpr float kOrbitHeightM = 3.5f;
constexpr float kOrbitTurnRadps = 0.35f;   // on its own; the mouse, keys or stick turn it further
constexpr float kTracksideSwitchM = 65.0f; // past this the trackside camera moves to the place nearest the car
constexpr glm::vec2 kGateMarkSize{6.0f, 50.0f};

void SetText(const mud::Ref<mud::ui::Text>& text, const std::string& value) {
  if (mud::ui::Text* t = text.Get()) t->text = value;
}

std::string SpeedWord(float speed) {
  // 0.25 and 0.5 are exact as floats, so comparing with == works; other speeds are cut to a whole
  // number, 2.0 giving "2x".
  if (speed == 0.25f) return "0.25x";
  if (speed == 0.5f) return "0.5x";
  return std::to_string(static_cast<int>(speed)) + "x";
}

const char* CameraWord(ReplayViewer::CameraMode mode) {
  switch (mode) {
    case ReplayViewer::CameraMode::Chase: return "CHASE";
    case ReplayViewer::CameraMode::Bumper: return "BUMPER";
    case ReplayViewer::CameraMode::Trackside: return "TRACKSIDE";
    case ReplayViewer::CameraMode::Orbit: return "ORBIT";
  }
  return "";
}

glm::quat LookingAt(const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 dir = to - from;
  // Normalising a vector of no length would give NaN, so a target at the eye falls back to looking
  // along -Z.
  if (glm::length(dir) < 1e-3f) dir = glm::vec3(0.0f, 0.0f, -1.0f);
  return glm::quatLookAt(glm::normalize(dir), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

void ReplayViewer::ListOperations(mud::OperationList& ops) {
  ops.Add("WatchThisRun", [this] { WatchThisRun(); });
  ops.Add("PlayPause", [this] { PlayPause(); });
  ops.Add("Speed", [this] { Speed(); });
  ops.Add("Slower", [this] { Slower(); });
  ops.Add("Camera", [this] { Camera(); });
  ops.Add("StepFrame", [this] { StepFrame(); });
  ops.Add("StepBack", [this] { StepBack(); });
  ops.Add("Close", [this] { Close(); });
  // Arguments arrive as text; one that does not parse counts as 0, which is the start for gates
  // and seconds alike.
  ops.AddWithArgument("SeekToGate", [this](const std::string& n) { SeekToGate(mud::ParseWholeNumber(n).value_or(0)); },
                      mud::WholeNumberFrom(0, 99));
  ops.AddWithArgument(
      "SeekSeconds",
      [this](const std::string& s) { SeekSeconds(mud::ParseWholeNumber(s).value_or(0)); },
      mud::WholeNumberFrom(0, 3600));
}

// A future from std::async waits for its task when destroyed, so the task is told to stop first.
void ReplayViewer::OnDestroy() { cancelled_->store(true); }

namespace {

std::string Heading(const Header& h, const std::string& levelTitle) {
  // The title wins; without one, "custom:dunes" shows as "dunes" (the prefix is 7 characters) and
  // "3" as "LEVEL 3".
  const std::string level = !levelTitle.empty()            ? levelTitle
                            : h.level.starts_with("custom:") ? h.level.substr(7)
                                                             : "LEVEL " + h.level;
  std::string mode(ModeWord(h.mode));
  std::replace(mode.begin(), mode.end(), '-', ' ');
  // The unsigned char parameter matters: toupper is undefined for negative char values.
  std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return "REPLAY  -  " + level + "  -  " + mode;
}

int StoredMode(Mode mode) {
  return mode == Mode::Race ? keys::kModeMultiPlayer : mode == Mode::TimeTrial ? keys::kModeTimeTrial : keys::kModeFree;
}

}  // namespace

std::optional<Replay> ReplayViewer::TakeWatchRequest(mud::Engine& engine, const std::string& levelId) {
  const std::string file = Prefs::GetString(engine, keys::kWatchReplay);
  if (file.empty()) return std::nullopt;
  // Cleared before the file is read, so a file that fails is not tried again at the next start.
  Prefs::SetString(engine, keys::kWatchReplay, "");
  ReadResult read = ReplayLibrary::ReadFile(file);
  // The timeline's cars are looked up by name in the loaded scene, so the run must belong to this
  // level and to the mode now stored.
  if (!read.replay || read.replay->header.level != levelId ||
      StoredMode(read.replay->header.mode) != Prefs::GetInt(engine, keys::kMode)) {
    mud::Log::Line("replay viewer: " + file + " is not a run of this race: " + (read.replay ? "another level or mode" : read.message));
    return std::nullopt;
  }
  return std::move(read.replay);
}

// Only stores the request; Start does the opening, so this must be called before Start runs.
void ReplayViewer::OpenAtStart(Replay replay, std::string listPlace) {
  atStart_ = std::move(replay);
  listPlace_ = std::move(listPlace);
}

void ReplayViewer::Start() {
  if (!atStart_) return;
  const int mode = Prefs::GetInt(engine(), keys::kMode);
  // Setting `leave` makes Close go back to the level list instead of to a race under the viewer.
  // The mode is read now and kept in `back`. Restore comes first, so the clock and cars are back
  // to normal before the race is left.
  leave = [this, back = std::to_string(mode) + " " + listPlace_] {
    Restore();
    Prefs::SetString(engine(), keys::kReturnToLevelList, back);
    if (GameManager* race = RaceContext::ControllerOf(engine())) race->LeaveForMenu();
  };
  // The exchange empties atStart_, so the request is used once.
  Replay replay = std::move(*std::exchange(atStart_, std::nullopt));
  // Built before the replay is moved away; its header is not to be read afterwards.
  const std::string heading = Heading(replay.header, levelTitle);
  Open(std::move(replay), heading);
}

void ReplayViewer::WatchThisRun() {
  if (!thisRun) return;
  if (std::optional<Replay> run = thisRun()) {
    const std::string heading = Heading(run->header, levelTitle);
    Open(std::move(*run), heading);
  }
}

void ReplayViewer::Open(Replay replay, std::string heading) {
  // A second Open would save the stopped clock and the moved cars as the state to return to, so it
  // is ignored.
  if (open_) return;
  open_ = true;
  timeScaleBefore_ = engine().time().timeScale();
  // The race stands still under the viewer: its cars are the viewer's to move.
  engine().time().SetTimeScale(0.0f);
  if (mud::Object* race = raceScreen.Get()) {
    screenWasShown_ = race->activeSelf();
    race->SetActive(false);
  }
  // Every car as it stands, to be put back as it was.
  saved_.clear();
  for (const auto& o : scene().objects())
    if (!o->destroyed() && (o->CompareTag(tags::kPlayer) || o->CompareTag(tags::kOpponent)))
      saved_.push_back({mud::ObjectRef(o.get()), o->activeSelf(), o->transform().WorldPosition(), o->transform().WorldRotation()});
  if (mud::Object* s = screen.Get()) s->SetActive(true);
  // The controls stay hidden until TakeTimeline has something for them to act on.
  for (const mud::ObjectRef& c : controls)
    if (mud::Object* o = c.Get()) o->SetActive(false);
  // Seeks left waiting by an earlier replay must not apply to this one.
  pendingSeek_.reset();
  pendingGate_.reset();
  pendingSeconds_.reset();
  if (mud::Object* e = eye.Get()) e->SetActive(true);
  SetText(title, heading);
  SetText(status, "PREPARING THE REPLAY");
  if (mud::ui::Text* st = status.Get()) st->object().SetActive(true);
  playing_ = false;
  playhead_ = 0;
  timeline_.reset();
  cancelled_->store(false);
  progress_->store(0.0f);
  if (!bake) {
    TakeTimeline(nullptr, "nothing lays replays out here");
    return;
  }
  // The task owns the replay and a copy of `bake`, and shares the flag, progress and error through
  // captured handles. It does not capture `this`, so scene objects and viewer fields stay with the
  // calling thread.
  baking_ = std::async(std::launch::async,
                       [bake = bake, replay = std::move(replay), cancelled = cancelled_, progress = progress_, error = bakeError_] {
                         return bake(replay, *cancelled, *progress, *error);
                       });
  // Blocks until the bake ends, so the timeline is taken before Open returns.
  if (waitForBake) TakeTimeline(baking_.get(), *bakeError_);
}

void ReplayViewer::TakeTimeline(std::shared_ptr<const ReplayTimeline> timeline, const std::string& error) {
  // On failure the viewer stays open with the message and no timeline. Update still runs Keys, so
  // the player can go back.
  if (!timeline || timeline->Empty()) {
    SetText(status, "THIS REPLAY CANNOT BE SHOWN: " + error);
    mud::Log::Line("replay viewer: " + error);
    return;
  }
  timeline_ = std::move(timeline);
  if (mud::ui::Text* st = status.Get()) st->object().SetActive(false);
  // The replay's cars drive; any other car of the scene (the one the garage has chosen now) steps aside.
  cars_.clear();
  for (const std::string& name : timeline_->cars) {
    mud::Object* car = scene().Find(name);
    if (car && !car->activeSelf()) car->SetActive(true);
    // Added even when the scene has no such car: the index into cars_ must equal the index into
    // the timeline's cars, which Show passes to CarAt.
    cars_.emplace_back(car);
  }
  // Hiding goes through saved_, so Restore can show each of these cars again.
  for (const Saved& s : saved_)
    if (mud::Object* o = s.object.Get(); o && o->activeSelf() &&
                                         std::none_of(cars_.begin(), cars_.end(), [o](const mud::ObjectRef& c) { return c.Get() == o; }))
      o->SetActive(false);
  MarkGates();
  for (const mud::ObjectRef& c : controls)
    if (mud::Object* o = c.Get()) o->SetActive(true);
  playhead_ = 0;
  // -1 means the bar has not been set for this timeline yet; Update ignores the bar until Show has
  // written it.
  lastScrub_ = -1;
  playing_ = true;
  // A seek a script or the player asked for while it was laid out happens now.
  if (pendingGate_) SeekToGate(*std::exchange(pendingGate_, std::nullopt));
  if (pendingSeek_) SeekStep(*std::exchange(pendingSeek_, std::nullopt));
  if (pendingSeconds_) SeekSeconds(*std::exchange(pendingSeconds_, std::nullopt));
  Show();
}

void ReplayViewer::MarkGates() {
  mud::Object* marks = gateMarks.Get();
  if (!marks || !timeline_) return;
  // Loops over a copy, because destroying children may change the list being walked.
  for (mud::Object* old : std::vector<mud::Object*>(marks->children().begin(), marks->children().end())) engine().Destroy(old);
  // A timeline of a single sample has 0 steps; the floor of 1 avoids dividing by zero.
  const double steps = std::max<double>(1.0, timeline_->Steps());
  for (size_t g = 0; g < timeline_->gateSteps().size(); ++g) {
    const float at = static_cast<float>(timeline_->gateSteps()[g] / steps);
    mud::Object* tick = scene().CreateObject("Gate" + std::to_string(g + 1), marks);
    auto* r = tick->AddComponent<mud::ui::RectTransform>();
    // Both anchors sit at the same fraction, so a tick keeps its place at any bar width: step 300
    // of 1200 is at 0.25.
    r->anchorMin = r->anchorMax = {at, 0.5f};
    r->pivot = {0.5f, 0.5f};
    r->sizeDelta = {kGateMarkSize.x, kGateMarkSize.y};  // a little taller than the bar, so it reads over the fill
    auto* img = tick->AddComponent<mud::ui::Image>();
    img->color = {1.0f, 1.0f, 1.0f, 0.95f};
    // Ticks lie over the scrub bar and must not take the pointer from it.
    img->raycastTarget = false;
  }
}

void ReplayViewer::PlayPause() {
  if (!timeline_) return;
  // At the end, play starts it again.
  if (!playing_ && playhead_ >= timeline_->Steps()) playhead_ = 0;
  playing_ = !playing_;
}

// Wraps from the fastest back to the slowest, so one button reaches every speed; Slower and the Up
// key stop at their ends.
void ReplayViewer::Speed() { speedIndex_ = (speedIndex_ + 1) % static_cast<int>(std::size(kSpeeds)); }

void ReplayViewer::Slower() { speedIndex_ = std::max(0, speedIndex_ - 1); }

// The 4 must match the number of CameraMode values, which have to run from 0 without gaps.
void ReplayViewer::Camera() { camera_ = static_cast<CameraMode>((static_cast<int>(camera_) + 1) % 4); }

void ReplayViewer::StepFrame() {
  if (!timeline_) return;
  playing_ = false;
  // From 4.5 the floor is 4, so with frame ends 4 and 6 this goes to 6. The tiny addition makes a
  // playhead a rounding error below 4 count as 4, or the step would just land on 4 again.
  playhead_ = timeline_->NextFrameAfter(std::floor(playhead_ + 1e-9));
}

void ReplayViewer::StepBack() {
  if (!timeline_) return;
  playing_ = false;
  // The mirror of StepFrame: from 4.5 the ceiling is 5, so the frame end at 4 is found, while from
  // exactly 4 the one before it is.
  playhead_ = timeline_->FrameBefore(std::ceil(playhead_ - 1e-9));
}

void ReplayViewer::SeekStep(double step) {
  if (!timeline_) {
    // While the replay is still being laid out the seek is kept for TakeTimeline; with the viewer
    // closed it is dropped.
    if (open_) pendingSeek_ = step;
    return;
  }
  playhead_ = std::clamp(step, 0.0, static_cast<double>(timeline_->Steps()));
}

void ReplayViewer::SeekToGate(int gate) {
  if (!timeline_) {
    if (open_) pendingGate_ = gate;
    return;
  }
  if (gate == 0) return SeekStep(0);
  const double at = timeline_->GateStep(gate);
  // A gate this run never passed gives -1 and leaves the playhead where it is.
  if (at >= 0) SeekStep(at);
}

void ReplayViewer::SeekSeconds(double raceSeconds) {
  if (!timeline_) {
    if (open_) pendingSeconds_ = raceSeconds;
    return;
  }
  // Seconds here are race time, not timeline time: they become race-clock steps first, and the
  // timeline then finds the step at which the clock read that.
  SeekStep(timeline_->StepAtRaceSteps(static_cast<uint32_t>(std::llround(raceSeconds * kStepsPerSecond))));
}

void ReplayViewer::Close() {
  if (!open_) return;
  // The `leave` path calls Restore itself, so it must not be run again here.
  if (leave) {
    leave();
    return;
  }
  Restore();
}

void ReplayViewer::Restore() {
  cancelled_->store(true);
  open_ = false;
  playing_ = false;
  // Dropping the timeline makes the play, step and draw methods return early until another is
  // taken.
  timeline_.reset();
  for (const Saved& s : saved_)
    if (mud::Object* o = s.object.Get()) {
      // Put back bit for bit: the physics sees the body it left and carries on as if nothing had moved it.
      o->transform().SetWorldPosition(s.position);
      o->transform().SetWorldRotation(s.rotation);
      if (o->activeSelf() != s.active) o->SetActive(s.active);
    }
  saved_.clear();
  if (mud::Object* s = screen.Get()) s->SetActive(false);
  if (mud::Object* e = eye.Get()) e->SetActive(false);
  if (mud::Object* race = raceScreen.Get()) race->SetActive(screenWasShown_);
  // Put back from the value saved in Open, not set to 1, as the race may have been running at
  // another scale.
  engine().time().SetTimeScale(timeScaleBefore_);
}

void ReplayViewer::Keys() {
  const auto* in = engine().service<mud::input::InputState>();
  const auto* ui = mud::ui::UiSystem::Of(engine());
  // Returns at once because Close may have dropped the timeline and left the race.
  if (ui && ui->BackPressedThisFrame()) return Close();
  if (!in) return;
  using B = mud::input::GamepadButton;
  auto pressed = [in](const char* key, B button) { return in->KeyDown(key) || in->GamepadButtonDown(button); };
  if (pressed("Space", B::A)) PlayPause();
  if (pressed("Up", B::RightShoulder)) speedIndex_ = std::min(speedIndex_ + 1, static_cast<int>(std::size(kSpeeds)) - 1);
  if (pressed("Down", B::LeftShoulder)) Slower();
  if (pressed("C", B::X)) Camera();
  // Left and Right skip five seconds while playing and step one recorded frame while paused;
  // SeekStep clamps a skip past either end.
  if (pressed("Right", B::DpadRight)) playing_ ? SeekStep(playhead_ + kSkipSeconds * kStepsPerSecond) : StepFrame();
  if (pressed("Left", B::DpadLeft)) playing_ ? SeekStep(playhead_ - kSkipSeconds * kStepsPerSecond) : StepBack();
  if (in->KeyDown("Home")) SeekStep(0);
  // The orbit turns with a drag of the mouse, the A and D keys, or the right stick.
  if (camera_ == CameraMode::Orbit) {
    // The game clock stands still under the viewer, so only unscaled time moves here.
    const float dt = static_cast<float>(engine().time().unscaledDeltaTime());
    // Mouse movement is already an amount per frame and is not multiplied by dt, unlike the key
    // and stick rates below.
    if (in->MouseButtonHeld(mud::input::MouseButton::Right)) orbitRad_ += in->MouseDelta().x * 0.01f;
    if (in->Key("A")) orbitRad_ -= 1.5f * dt;
    if (in->Key("D")) orbitRad_ += 1.5f * dt;
    orbitRad_ += in->GamepadAxisValue(mud::input::GamepadAxis::RightX) * 1.5f * dt;
  }
}

void ReplayViewer::Update() {
  if (!open_) return;
  if (baking_.valid()) {
    // A zero wait only asks whether the bake is done. get() then leaves the future invalid, so the
    // result is taken once.
    if (baking_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      TakeTimeline(baking_.get(), *bakeError_);
    else
      SetText(status, "PREPARING THE REPLAY  " + std::to_string(static_cast<int>(progress_->load() * 100.0f)) + " %");
  }
  Keys();
  // Checked again because Keys may have just closed the viewer, and the timeline may not be ready.
  if (!open_ || !timeline_) return;
  // A drag of the scrub bar since the viewer last set it is a seek.
  if (mud::ui::Slider* bar = scrub.Get(); bar && lastScrub_ >= 0 && bar->value() != lastScrub_)
    SeekStep(bar->value() * timeline_->Steps());
  const double dt = engine().time().unscaledDeltaTime();
  if (playing_) {
    // At 0.5x, one real second moves the playhead by half of kStepsPerSecond; the fraction is kept
    // so slow playback blends between steps.
    playhead_ += dt * speed() * kStepsPerSecond;
    if (playhead_ >= timeline_->Steps()) {
      // Set exactly to the last step, which is how PlayPause knows to start over.
      playhead_ = timeline_->Steps();
      playing_ = false;
    }
  }
  // Comes before PlaceEye, which reads the car's position and would otherwise aim at last frame's.
  Show();
  if (!cars_.empty())
    if (const mud::Object* car = cars_.front().Get()) PlaceEye(*car, dt);
}

void ReplayViewer::Show() {
  if (!timeline_) return;
  for (size_t i = 0; i < cars_.size(); ++i) {
    mud::Object* car = cars_[i].Get();
    if (!car) continue;
    const GhostPose pose = timeline_->CarAt(i, playhead_);
    car->transform().SetWorldPosition(pose.positionM);
    car->transform().SetWorldRotation(pose.rotation);
    if (i != 0) continue;
    // The player's wheels as they turned and sprang in the race (after the car's own placing this frame).
    if (const auto* pc = car->GetComponent<mud::vehicle::PlayerCar>())
      for (int w = 0; w < 4; ++w)
        if (mud::Object* wheel = pc->wheelObjects[static_cast<size_t>(w)].Get(); wheel && wheel->parent() == car) {
          // Wheel poses are relative to the car, so they are applied only to wheels that are its
          // direct children.
          const GhostPose local = timeline_->WheelAt(w, playhead_);
          wheel->transform().localPosition = local.positionM;
          wheel->transform().localRotation = local.rotation;
        }
  }
  const TimelineSample& s = timeline_->SampleAt(playhead_);
  SetText(timeText, RaceTimeText(s.raceSteps / kStepsPerSecond));
  SetText(kmhText, std::to_string(static_cast<int>(std::lround(s.speedKmh))) + " KM/H");
  SetText(placeText, s.place > 0 ? "POS " + std::to_string(s.place) + " / " + std::to_string(timeline_->racers) : "");
  SetText(gateText, timeline_->gates > 0 ? "GATE " + std::to_string(s.gatesPassed) + " / " + std::to_string(timeline_->gates) : "");
  SetText(speedLabel, SpeedWord(speed()));
  SetText(cameraLabel, CameraWord(camera_));
  SetText(playLabel, playing_ ? "PAUSE" : "PLAY");
  if (mud::ui::Slider* bar = scrub.Get()) {
    bar->SetValue(static_cast<float>(playhead_ / std::max(1u, timeline_->Steps())));
    // Reads the value back instead of keeping the one passed in, so any rounding by the bar is not
    // taken for a drag in the next Update.
    lastScrub_ = bar->value();
  }
}

void ReplayViewer::PlaceEye(const mud::Object& car, double dt) {
  mud::Object* e = eye.Get();
  if (!e) return;
  auto* follow = e->GetComponent<mud::vehicle::FollowCamera>();
  const bool chasing = camera_ == CameraMode::Chase || camera_ == CameraMode::Bumper;
  if (follow) {
    // The follow camera moves the eye itself, so it is switched off for the other views, which set
    // the eye's transform below.
    if (follow->enabled() != chasing) follow->SetEnabled(chasing);
    if (chasing) {
      const auto view = camera_ == CameraMode::Bumper ? mud::vehicle::CameraView::Bumper : mud::vehicle::CameraView::ChaseNear;
      if (follow->view() != view) follow->SetView(view);
      if (follow->target.Get() != &car) follow->target = mud::ObjectRef(const_cast<mud::Object*>(&car));
      // Without a follow camera on the eye, Chase and Bumper do not return here and use the
      // trackside placing below.
      return;
    }
  }
  const glm::vec3 carAt = car.transform().WorldPosition();
  glm::vec3 from = carAt;
  if (camera_ == CameraMode::Orbit) {
    // At 0.35 radians a second a full turn takes about 18 seconds, on top of what Keys adds.
    orbitRad_ += static_cast<float>(dt) * kOrbitTurnRadps;
    from = carAt + glm::vec3(std::sin(orbitRad_) * kOrbitRadiusM, kOrbitHeightM, std::cos(orbitRad_) * kOrbitRadiusM);
  } else if (!trackside.empty()) {
    // The current place is kept until the car is over 65 m away, even if another is nearer, so the
    // view does not flick between two places. The index test covers a list shorter than the stored
    // place.
    if (tracksidePlace_ >= trackside.size() || glm::length(trackside[tracksidePlace_] - carAt) > kTracksideSwitchM) {
      size_t best = 0;
      for (size_t i = 1; i < trackside.size(); ++i)
        if (glm::length(trackside[i] - carAt) < glm::length(trackside[best] - carAt)) best = i;
      tracksidePlace_ = best;
    }
    from = trackside[tracksidePlace_];
  } else {
    // With no trackside places the eye keeps a fixed offset in world axes and does not turn with
    // the car.
    from = carAt + glm::vec3(12.0f, 5.0f, 0.0f);
  }
  e->transform().SetWorldPosition(from);
  e->transform().SetWorldRotation(LookingAt(from, carAt + glm::vec3(0.0f, 0.6f, 0.0f)));
}

}  // namespace game::replay
