/*
 * Plays a recorded run again without drawing it and judges whether the re-run matches the record.
 * VerifyReplay is the whole path: decode the bytes, let RefusalOf check that this game can still
 * play the run, build the race in ReplaySim::Start, play the frames, then Compare the re-run's
 * recorder with the record. Frame events and operations go in between frames, while the driving
 * controls are pulled from inside the fixed steps by a callback on each DrivingInput. Both count
 * from the step at which the level was loaded. Start has to succeed before playing, and the
 * services must outlive the engine, which holds plain pointers to them.
 */
#include "scenes/replay_sim.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/levels/custom_levels.h"
#include "game/levels/level_loader.h"
#include "game/race/best_run.h"
#include "game/replay/run_recorder.h"
#include "game/replay/step_probe.h"
#include "game/settings/settings_keys.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehiclecomp/driving_input.h"
#include "scenes/race_guides.h"
#include "scenes/scene_catalogue.h"

namespace scenes {

namespace replay = game::replay;

namespace {

// The game's own levels go by their number.
std::optional<int> LevelNumber(std::string_view level) {
  const std::optional<int> n = mud::ParseWholeNumber(level);
  if (!n || *n < 1 || *n > game::scene_names::kNumberOfLevels) return std::nullopt;
  return n;
}

// The switch has no default, so a compiler can warn when a new mode is not handled. Free breaks
// out to the last return, which also catches a value outside the enum.
int StoredMode(replay::Mode mode) {
  switch (mode) {
    case replay::Mode::Race: return game::keys::kModeMultiPlayer;
    case replay::Mode::TimeTrial: return game::keys::kModeTimeTrial;
    case replay::Mode::Free: break;
  }
  return game::keys::kModeFree;
}

}  // namespace

// A whole number in range names a built-in level; otherwise only text after "custom:" gives an id,
// and other names leave it empty. The id is checked before it becomes part of a path. On failure
// the result is empty and why holds the reason; on success why is left untouched.
std::optional<RaceLevelSource> ReplayLevelSource(const std::string& level, const ReplayPlaces& places, std::string& why) {
  if (const std::optional<int> n = LevelNumber(level)) return BuiltInLevelSource(places, *n);
  constexpr std::string_view kCustom = "custom:";
  const std::string id = level.starts_with(kCustom) ? level.substr(kCustom.size()) : std::string();
  if (!game::levels::IsCustomLevelId(id)) {
    why = "level '" + level + "' is not one of this game's levels";
    return std::nullopt;
  }
  RaceLevelSource source;
  source.sceneName = game::scene_names::CustomSceneName(id);
  source.customId = id;
  source.badge = "CUSTOM";
  // A day's track lives with the days until it is kept among the player's own levels.
  std::error_code ec;
  game::levels::LocalDate date;
  constexpr std::string_view kDailyPrefix = "daily-";
  // The daily folder is looked in first, so its file wins when the player also keeps a copy. The
  // file name is rebuilt from the parsed date, not taken from the id. If the id holds no date, or
  // the file is not there, the search goes on in the player's own levels with the CUSTOM badge.
  if (id.starts_with(kDailyPrefix) && game::levels::ParseDate(std::string_view(id).substr(kDailyPrefix.size()), date) &&
      !places.dailyDir.empty()) {
    const std::string daily = game::levels::CustomLevelPath(places.dailyDir, game::levels::DateText(date));
    // With an error_code, a path that cannot be looked at counts as not a file instead of
    // throwing.
    if (std::filesystem::is_regular_file(daily, ec)) {
      source.path = daily;
      source.badge = "DAILY";
      return source;
    }
  }
  source.path = places.customLevelsDir.empty() ? std::string() : game::levels::CustomLevelPath(places.customLevelsDir, id);
  if (source.path.empty() || !std::filesystem::is_regular_file(source.path, ec)) {
    why = "level '" + id + "' is not among the player's levels";
    return std::nullopt;
  }
  return source;
}

// An empty string means the run can be played. The checks that need only the header come first,
// then those that read the level and car files. Each compares what is installed now with what the
// run was recorded on, since a changed track or car would make the re-run drift for reasons that
// have nothing to do with the driving.
std::string RefusalOf(const replay::Header& h, const ReplayPlaces& places) {
  if (h.rulesVersion != replay::kRulesVersion)
    return "recorded under rules version " + std::to_string(h.rulesVersion) + "; this game plays version " +
           std::to_string(replay::kRulesVersion);
  if (h.stepRateHz != replay::kStepRateHz)
    return "recorded at " + std::to_string(h.stepRateHz) + " steps a second; this game steps at " +
           std::to_string(replay::kStepRateHz);
  std::string why;
  const std::optional<RaceLevelSource> level = ReplayLevelSource(h.level, places, why);
  if (!level) return why;
  if (race::FileFingerprint(level->path) != h.levelHash) return "level " + h.level + " has changed since the run was driven";
  const mud::vehicle::CarProfileList cars = mud::vehicle::LoadCarProfiles(places.assetsDir + "/cars.json");
  if (h.carNumber > static_cast<int>(cars.cars.size()))
    return "car " + std::to_string(h.carNumber) + " is not in this game's garage";
  std::vector<uint64_t> hashes;
  for (const auto& profile : cars.cars) hashes.push_back(mud::vehicle::DrivingFingerprint(profile));
  // Car numbers count from 1, so car 3 is hashes[2]. The player's own car is compared before the
  // whole garage, so that a change to it is reported by its number and not as a change to the
  // rivals.
  if (hashes[static_cast<size_t>(h.carNumber - 1)] != h.carHash)
    return "car " + std::to_string(h.carNumber) + " has changed since the run was driven";
  if (replay::GarageHash(hashes) != h.garageHash) return "the rivals' cars have changed since the run was driven";
  return {};
}

struct ReplaySim::Services {
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::input::InputState input;
  mud::touch::TouchControls touch;
  mud::ui::UiSystem ui;  // never routes input here: it carries the recorded back key to the race
};

ReplaySim::ReplaySim(replay::Replay replay, ReplayPlaces places, StepProbe probe)
    : replay_(std::move(replay)), places_(std::move(places)), probe_(std::move(probe)) {}

ReplaySim::~ReplaySim() {
  engine_.reset();  // before the services it was given
}

// Null before Start has made the engine, and also when no recorder is found in it; callers have to
// check.
const replay::RunRecorder* ReplaySim::recorder() const {
  return engine_ ? engine_->FindComponent<replay::RunRecorder>() : nullptr;
}

// The order matters: the stored settings, services, scenes and clock are all in place before the
// level loads, so the race is built from the recorded values. The playback callback is attached
// last, because the cars exist only once the scene is loaded.
bool ReplaySim::Start(std::string& error) {
  const replay::Header& h = replay_.header;
  const std::optional<RaceLevelSource> source = ReplayLevelSource(h.level, places_, error);
  if (!source) return false;
  services_ = std::make_unique<Services>();
  Services& s = *services_;
  s.store->SetInt(game::keys::kMode, StoredMode(h.mode));
  s.store->SetInt(game::keys::kLevel, source->builtInNumber);
  s.store->SetInt(game::keys::kSelectedVehicle, h.carNumber);
  // The help the run had: the same rivals, and a stranded car put back as it was. The steering, brake and
  // throttle assists are in the recorded controls; set here too, so the re-run's race is the run's.
  s.store->SetInt(game::keys::kDifficulty, h.assists.difficulty);
  s.store->SetInt(game::keys::kSteeringAssist, h.assists.steering);
  s.store->SetInt(game::keys::kBrakeAssist, h.assists.brake);
  s.store->SetInt(game::keys::kAutoThrottle, h.assists.autoThrottle);
  s.store->SetInt(game::keys::kAutoRecover, h.assists.autoRecover);
  engine_ = std::make_unique<mud::Engine>();
  mud::Engine& engine = *engine_;
  engine.SetService<mud::Store>(s.store.get());
  engine.SetService<mud::input::InputState>(&s.input);
  engine.SetService<mud::touch::TouchControls>(&s.touch);
  engine.SetService<mud::ui::UiSystem>(&s.ui);
  // Only the scenes the game always has, and the replay's level by its own source.
  SceneContext context;
  context.assetsDir = places_.assetsDir;
  context.headless = true;
  context.rivalSeed = h.seed;
  RegisterScenes(engine, context);
  if (engine.BuildIndexOf(source->sceneName) < 0) AddRaceScene(engine, context, *source);
  engine.RestoreClock({h.clock.scaledSeconds, h.clock.unscaledSeconds, h.clock.stepRemainderSeconds, h.clock.timeScale});
  // Read after the clock is restored and before the load, this is the zero from which the recorded
  // steps are counted.
  const uint64_t stepBase = engine.fixedStepCount();
  if (!engine.LoadSceneImmediately(source->sceneName)) {
    const auto recent = mud::Log::Recent();
    error = "level " + h.level + " cannot be built" + (recent.empty() ? std::string() : ": " + recent.back());
    return false;
  }
  // The recorded controls of each step, for whichever of the garage's cars the race chose. Steps come in
  // order, so one cursor walks the runs once; it skips ahead if a step went by without asking.
  struct Cursor {
    size_t run = 0;
    uint64_t runStart = 0;  // the step the run begins at
  };
  auto cursor = std::make_shared<Cursor>();
  auto controls = [this, cursor, stepBase](mud::vehicle::VehicleControls& out) {
    // The count already includes the step in progress: the first step after loading reads stepBase
    // + 1 and becomes step 0.
    const uint64_t step = engine_->fixedStepCount() - stepBase - 1;
    Cursor& c = *cursor;
    // With runs of 3 and 5 steps, steps 0 to 2 use the first run; step 3 moves runStart to 3 and
    // the second run serves up to step 7. Step 8 finds no run left and returns false. Asking twice
    // within a step gives the same controls, because the cursor moves only when a run has been
    // passed.
    while (c.run < replay_.controls.size() && step >= c.runStart + replay_.controls[c.run].count)
      c.runStart += replay_.controls[c.run++].count;
    if (c.run >= replay_.controls.size() || step < c.runStart) return false;
    const replay::Controls& recorded = replay_.controls[c.run].controls;
    out.steer = recorded.steer;
    out.throttle = recorded.throttle;
    out.brake = recorded.brake;
    out.handbrake = recorded.handbrake;
    out.nitro = recorded.nitro;
    return true;
  };
  // Every DrivingInput present now gets a copy of the callback, and all copies share one cursor.
  // The callback holds this, so the sim must stay where it is while the scene can still call it.
  for (const auto& o : engine.activeScene()->objects())
    if (auto* input = o->GetComponent<mud::vehicle::DrivingInput>()) input->playback = controls;
  if (probe_) {
    auto* p = engine.activeScene()->CreateObject("ReplayStepProbe")->AddComponent<replay::StepProbe>();
    p->look = probe_;
    p->stepBase = stepBase;
  }
  return true;
}

// Before Start there is no engine, so this is true and Play does nothing. The allowance of one
// frame's most steps is there because this is asked only between frames, and a single frame may
// run several steps past the recorded outcome.
bool ReplaySim::done() const {
  const replay::RunRecorder* rec = recorder();
  // A re-run that has stepped past every step the run recorded has gone another way: it stops there, so a
  // file whose frames would take hours of racing costs no more than the race it claims to hold.
  const bool pastTheRun = rec && rec->steps() > replay_.header.outcomeSteps + replay::kMaxFixedStepsPerFrame;
  return !engine_ || run_ >= replay_.frames.size() || (rec && rec->finished()) || pastTheRun;
}

void ReplaySim::PlayFrame(const replay::FrameRun& run, size_t firstOperation) {
  mud::Engine& engine = *engine_;
  Services& s = *services_;
  // Between frames, as the UI's handlers and automation called them.
  for (size_t k = 0; k < run.operations; ++k) {
    const replay::Operation& op = replay_.operations[firstOperation + k];
    // The name splits at its first dot: "Race.Restart" would look for a component of type Race and
    // its operation Restart. Listeners are told before the operation runs, and only the first
    // entry with that name is called.
    const size_t dot = op.name.find('.');
    if (dot == std::string::npos) continue;
    mud::Component* target = engine.FindComponentByTypeName(op.name.substr(0, dot));
    if (!target) continue;  // a look of the UI's own (a panel shown), not an operation of the race
    mud::OperationList ops;
    target->ListOperations(ops);
    for (const auto& entry : ops.entries()) {
      if (entry.name != op.name.substr(dot + 1)) continue;
      engine.operationCalled.Invoke(op.name, op.argument);
      entry.call(op.argument);
      break;
    }
  }
  namespace ev = replay::frame_event;
  // Focus, the back key and the held clock are written on every frame, on or off, so a frame
  // without the bit undoes what an earlier one set. The touch keys are pressed only when their bit
  // is there.
  s.input.SetWindowFocused(!(run.events & ev::kUnfocused));
  if (run.events & ev::kPause) s.touch.PressForOneFrame(mud::touch::key::kPause);
  if (run.events & ev::kBackToTrack) s.touch.PressForOneFrame(mud::touch::key::kBackToTrack);
  if (run.events & ev::kReset) s.touch.PressForOneFrame(mud::touch::key::kReset);
  s.ui.SetBackPressedThisFrame((run.events & ev::kBack) != 0);
  engine.time().SetHeld((run.events & ev::kHeld) != 0);
  // The touch controls see at most a third of a second, while the engine gets the full recorded
  // time: a frame of 0.5 s passes 0.333 here and 0.5 to Frame. The screen size is fixed, as there
  // is no window to ask.
  s.touch.Update(s.input, static_cast<float>(std::min(run.dtSeconds, 1.0 / 3.0)), {1920, 1080});
  engine.Frame(run.dtSeconds);
  s.input.BeginFrame();
}

// Plays up to the given number of frames and returns whether any are left, so a caller can spread
// a long run over several calls. A FrameRun stands for count equal frames: with a count of 3 the
// same run is played three times before run_ moves on.
bool ReplaySim::Play(uint64_t frames) {
  for (uint64_t i = 0; i < frames && !done(); ++i) {
    const replay::FrameRun& run = replay_.frames[run_];
    PlayFrame(run, inRun_ == 0 ? operation_ : replay_.operations.size());
    if (inRun_ == 0) operation_ += run.operations;
    ++framesPlayed_;
    if (++inRun_ >= run.count) {
      ++run_;
      inRun_ = 0;
    }
  }
  return !done();
}

// Keyframes are compared first, in order, because the first that differs gives the earliest step
// known to have gone wrong. A keyframe the re-run did not reach counts as different; extra ones in
// the re-run are ignored.
Verdict Compare(const replay::Replay& recorded, const replay::Replay& rerun, bool rerunFinished) {
  Verdict v;
  auto mismatch = [&v](uint32_t step) {
    v.kind = Verdict::Kind::kMismatch;
    v.step = step;
    v.line = "MISMATCH at step " + std::to_string(step);
    return v;
  };
  for (size_t i = 0; i < recorded.keyframes.size(); ++i)
    if (i >= rerun.keyframes.size() || !(rerun.keyframes[i] == recorded.keyframes[i])) return mismatch(recorded.keyframes[i].step);
  const replay::Header& a = recorded.header;
  const replay::Header& b = rerun.header;
  if (!rerunFinished) return mismatch(a.outcomeSteps);
  // If the record ended at step 6000 and the re-run at 5940, the mismatch is put at 5940, the
  // first point where the two are known to part.
  if (a.outcome != b.outcome || a.outcomeSteps != b.outcomeSteps || a.raceSteps != b.raceSteps || a.finalHash != b.finalHash)
    return mismatch(std::min(a.outcomeSteps, b.outcomeSteps));
  v.kind = Verdict::Kind::kVerified;
  v.line = "VERIFIED " + game::RaceTimeText(a.raceSteps / static_cast<double>(replay::kStepRateHz)) + " " + a.level + " " +
           std::string(replay::ModeWord(a.mode));
  return v;
}

// Each early return fills only the line and leaves the verdict's kind at its default. The sim gets
// its own copy of the replay, so the decoded one is still here to compare with after playing.
Verdict VerifyReplay(std::string_view bytes, const ReplayPlaces& places) {
  Verdict refused;
  const replay::ReadResult read = replay::Decode(bytes);
  if (!read.replay) {
    refused.line = read.message;
    return refused;
  }
  if (std::string why = RefusalOf(read.replay->header, places); !why.empty()) {
    refused.line = why;
    return refused;
  }
  ReplaySim sim(*read.replay, places);
  std::string error;
  if (!sim.Start(error)) {
    refused.line = error;
    return refused;
  }
  sim.PlayAll();
  const replay::RunRecorder* rerun = sim.recorder();
  if (!rerun) {
    refused.line = "level " + read.replay->header.level + " has no recorder to compare with";
    return refused;
  }
  return Compare(*read.replay, rerun->replay(), rerun->finished());
}

}  // namespace scenes
