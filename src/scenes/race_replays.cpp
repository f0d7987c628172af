#include "scenes/race_replays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <future>

#include "engine/core/log.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_theme.h"
#include "engine/core/work_queue.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "game/replay/replay_library.h"
#include "game/replay/replay_timeline.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/run_recorder.h"
#include "game/race/game_manager.h"
#include "game/race/popping_text_controller.h"
#include "game/race/race_standings.h"
#include "game/race/track_guide.h"
#include "game/race/track_tags.h"
#include "game/keys/scene_names.h"
#include "engine/view/camera.h"
#include "packages/vehicle/vehicle_controller.h"
#include "packages/vehiclecomp/follow_camera.h"
#include "packages/vehiclecomp/player_car.h"
#include "scenes/replay_sim.h"

#ifndef MUDLARK_VERSION
#define MUDLARK_VERSION "0.0.0"
#endif

namespace scenes::race {

std::string ReplayLevelId(const RaceLevelSource& source) {
  return source.customId.empty() ? std::to_string(source.builtInNumber) : "custom:" + source.customId;
}

void KeepReplay(const game::replay::Replay& replay, const SceneContext& context) {
  const game::replay::ReplayLibrary library(context.replaysDir);
  const game::replay::ReplayLibrary::Kept kept = library.Keep(replay);
  if (!kept.error.empty()) mud::Log::Line("replay: not kept: " + kept.error);
  if (!kept.runFile.empty()) mud::Log::Line("replay: kept " + kept.runFile);
  if (kept.bestFile.empty()) return;
  // A new best is checked at once, so the level list can vouch for it.
  std::string error;
  const std::optional<std::string> bytes = game::replay::ReplayLibrary::ReadBytes(kept.bestFile, error);
  if (!bytes) {
    mud::Log::Line("replay: cannot read back " + kept.bestFile + ": " + error);
    return;
  }
  // On a thread of its own even when called on the game's (a scene without a work queue): the re-run's race
  // has its own static instances there, and its own race says nothing.
  const Verdict verdict = std::async(std::launch::async, [&] {
                            const mud::Log::ThreadSilence quiet;
                            return VerifyReplay(*bytes, context);
                          }).get();
  mud::Log::Line("replay: new best " + kept.bestFile + ": " + verdict.line);
  if (verdict.kind == Verdict::Kind::kVerified) library.MarkVerified(kept.bestFile, *bytes);
}

namespace {

namespace replay = game::replay;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A replay that could drive the ghost of a time trial on `levelId`.
struct GhostCandidate {
  replay::Replay replay;
  std::string label;  // for the player
};

// The candidate's ghost: its re-run's poses, or the reason it cannot be raced.
std::optional<game::BestRun> ReRunForGhost(const GhostCandidate& c, const SceneContext& places,
                                           const std::atomic<bool>& cancelled, std::string& refusal) {
  ReplaySim sim(c.replay, places);
  std::string error;
  if (!sim.Start(error)) {
    refusal = c.label + ": " + error;
    return std::nullopt;
  }
  while (!cancelled && sim.Play(240)) {
  }
  if (cancelled) return std::nullopt;
  const replay::RunRecorder* rerun = sim.recorder();
  const game::RaceContext* race = game::RaceContext::Of(*sim.engine());
  if (!rerun || !race || Compare(c.replay, rerun->replay(), rerun->finished()).kind != Verdict::Kind::kVerified) {
    refusal = c.label + " does not re-run the same on this version of the game";
    return std::nullopt;
  }
  game::BestRun run;
  const replay::Header& h = c.replay.header;
  run.timeMs = static_cast<int>(std::llround(h.raceSteps * 1000.0 / replay::kStepRateHz));
  run.carNumber = h.carNumber;
  run.versions = {h.levelHash, h.carHash};
  run.recording = race->run().recording();
  return run;
}

}  // namespace

game::GhostOffer FindGhost(const SceneContext& context, const std::string& levelId, bool assisted, mud::WorkQueue* writes,
                           const std::atomic<bool>& cancelled) {
  const mud::Log::ThreadSilence quiet;  // the re-runs' own races say nothing
  if (writes) writes->Drain();          // the last run's files first: its best may be this race's ghost
  const replay::ReplayLibrary library(context.replaysDir);
  game::GhostOffer offer;
  std::vector<GhostCandidate> candidates;
  // A file meant for this race is passed over with the reason; the player's other files only when they are
  // runs of this level against the clock.
  auto consider = [&](const std::string& path, std::string label, bool meantForThisRace) {
    const replay::ReadResult read = replay::ReplayLibrary::ReadFile(path);
    auto pass = [&](const std::string& why) {
      if (meantForThisRace && offer.refusal.empty()) offer.refusal = label + ": " + why;
    };
    if (!read.replay) return pass(read.message);
    const replay::Header& h = read.replay->header;
    if (h.level != levelId || h.mode != replay::Mode::TimeTrial)
      return pass("a run of level " + h.level + " in " + std::string(replay::ModeWord(h.mode)));
    if (h.outcome != replay::Outcome::Completed) return pass("a run that did not finish");
    meantForThisRace = true;  // from here on, a run of this very race: say why it cannot be raced
    if (const std::string why = RefusalOf(h, context); !why.empty()) return pass(why);
    candidates.push_back({*read.replay, std::move(label)});
  };
  if (!context.ghostFile.empty()) consider(context.ghostFile, FileName(context.ghostFile), true);
  {
    // Then the player's dropped files, the fastest first, after the one given on the command line.
    std::vector<GhostCandidate> given;
    std::swap(candidates, given);
    for (const std::string& path : library.DroppedFiles()) consider(path, FileName(path), false);
    std::stable_sort(candidates.begin(), candidates.end(), [](const GhostCandidate& a, const GhostCandidate& b) {
      return a.replay.header.raceSteps < b.replay.header.raceSteps;
    });
    candidates.insert(candidates.begin(), given.begin(), given.end());
  }
  const std::string best = library.BestFile(replay::Mode::TimeTrial, levelId, assisted);
  if (std::filesystem::exists(best)) consider(best, assisted ? "YOUR ASSISTED BEST" : "YOUR BEST", false);
  for (const GhostCandidate& c : candidates) {
    if (cancelled) return {};
    std::string refusal;
    if (auto run = ReRunForGhost(c, context, cancelled, refusal)) {
      offer.run = std::move(run);
      offer.from = c.label;
      return offer;
    }
    if (offer.refusal.empty()) offer.refusal = refusal;
  }
  return offer;
}

std::shared_ptr<const replay::ReplayTimeline> BakeTimeline(const replay::Replay& run, const SceneContext& places,
                                                           const std::atomic<bool>& cancelled, std::atomic<float>& progress,
                                                           std::string& error) {
  const mud::Log::ThreadSilence quiet;
  if (const std::string why = RefusalOf(run.header, places); !why.empty()) {
    error = why;
    return nullptr;
  }
  auto timeline = std::make_shared<replay::ReplayTimeline>();
  std::vector<mud::ObjectRef> cars;
  // After each step of the re-run: every car, the player's wheels, and what the HUD showed.
  auto take = [&](const mud::Scene& scene) {
    const game::RaceContext* race = game::RaceContext::Of(scene);
    if (!race) return;
    const game::GameManager& gm = race->controller();
    if (cars.empty()) {
      mud::Object* player = gm.activeCar.Get();
      if (!player) return;
      cars.emplace_back(player);
      timeline->cars.push_back(player->name());
      for (const auto& o : scene.objects())
        if (!o->destroyed() && o->CompareTag(game::tags::kOpponent) && o->activeInHierarchy()) {
          cars.emplace_back(o.get());
          timeline->cars.push_back(o->name());
        }
      timeline->racers = static_cast<int>(cars.size());
      timeline->gates = race->progress().gateCount();
    }
    replay::TimelineSample sample;
    sample.raceSteps = static_cast<uint32_t>(race->run().raceSteps());
    mud::Object* player = cars.front().Get();
    if (const auto* controller = player ? player->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr)
      sample.speedKmh = std::fabs(controller->SpeedMps()) * 3.6f;
    sample.place = run.header.mode == replay::Mode::Race ? race->standings().PlayerPosition() : 0;
    sample.gatesPassed = race->progress().gatesPassed();
    sample.started = gm.isGameStarted;
    sample.decided = gm.isLevelCompleted || gm.isLevelFailed;
    std::vector<game::GhostPose> poses;
    for (const mud::ObjectRef& ref : cars) {
      const mud::Object* o = ref.Get();
      poses.push_back(o ? game::GhostPose{o->transform().WorldPosition(), o->transform().WorldRotation()} : game::GhostPose{});
    }
    std::array<game::GhostPose, 4> wheels{};
    if (const auto* pc = player ? player->GetComponent<mud::vehicle::PlayerCar>() : nullptr)
      for (size_t w = 0; w < 4; ++w)
        if (const mud::Object* wheel = pc->wheelObjects[w].Get())
          wheels[w] = {wheel->transform().localPosition, wheel->transform().localRotation};
    timeline->Add(sample, poses, wheels);
  };
  ReplaySim sim(run, places, [&](const mud::Engine&, const mud::Scene& scene, uint32_t) { take(scene); });
  if (!sim.Start(error)) return nullptr;
  const double frames = std::max<double>(1.0, static_cast<double>(run.FrameCount()));
  while (!cancelled && sim.Play(1)) {
    timeline->EndFrame();
    if (sim.framesPlayed() % 64 == 0) progress = static_cast<float>(sim.framesPlayed() / frames);
  }
  if (cancelled) return nullptr;
  if (const mud::Scene* race = sim.engine()->activeScene()) take(*race);  // the state after the last step
  timeline->EndFrame();
  progress = 1.0f;
  if (timeline->Empty()) error = "the replay has no race in it";
  return timeline;
}

namespace {

// The viewer's screen over the race's: the race's time, speed, place and gates at the top left, the controls
// along the bottom; the objects scripts drive are ReplayViewer/PlayPause, Speed, Scrub, Camera and Close.
game::replay::ReplayViewer* BuildViewer(mud::Scene& scene, const SceneContext& context) {
  namespace ui = mud::ui;
  using ui::Placement;
  namespace anchor = ui::anchor;
  const ui::Theme& theme = ui::DefaultTheme();
  // The viewer itself stays awake on the canvas (it takes a replay a level list asked for as the scene
  // starts); its screen shows only while it is open.
  mud::Object* canvas = ui::CreateCanvas(scene, "ReplayViewerCanvas", 500);
  mud::Object* root = ui::CreateRect(canvas, "ReplayViewer", Placement::Fill());
  auto* viewer = canvas->AddComponent<game::replay::ReplayViewer>();
  viewer->screen = root;
  ui::TextOptions left;
  left.align = ui::TextAlign::Left;
  left.outlineWidth = 3;
  mud::Object* card = ui::CreatePanel(root, "ReadoutCard", Placement::At(anchor::TopLeft, {40, 36}, {520, 250}, {0, 0}),
                                      {0.05f, 0.06f, 0.08f, 0.62f});
  viewer->title = ui::TextOn(ui::CreateText(card, "Title", "REPLAY", theme.smallFontSize - 4,
                                            Placement::At(anchor::TopLeft, {24, 12}, {480, 36}, {0, 0}), left));
  viewer->timeText = ui::TextOn(ui::CreateText(card, "Time", "0:00.00", 64, Placement::At(anchor::TopLeft, {24, 48}, {480, 80}, {0, 0}), left));
  viewer->kmhText = ui::TextOn(ui::CreateText(card, "Kmh", "0 KM/H", theme.bodyFontSize, Placement::At(anchor::TopLeft, {24, 132}, {230, 50}, {0, 0}), left));
  viewer->placeText = ui::TextOn(ui::CreateText(card, "Place", "", theme.bodyFontSize, Placement::At(anchor::TopLeft, {270, 132}, {230, 50}, {0, 0}), left));
  viewer->gateText = ui::TextOn(ui::CreateText(card, "Gates", "", theme.smallFontSize, Placement::At(anchor::TopLeft, {24, 190}, {480, 44}, {0, 0}), left));
  viewer->status = ui::TextOn(ui::CreateText(root, "Status", "", theme.bodyFontSize, Placement::Centered({1400, 90}, {0, -60}),
                                             {.outlineWidth = 3}));

  ui::CreatePanel(root, "Bar", Placement::At(anchor::Bottom, {0, -24}, {1840, 124}), {0.05f, 0.06f, 0.08f, 0.72f});
  auto button = [&](const char* name, const char* label, float x, float width, ui::ButtonStyle style) {
    mud::Object* b = ui::CreateButton(root, name, label, Placement::At(anchor::Bottom, {x, -46}, {width, 80}), style);
    ui::ButtonOn(b)->navigable = false;  // the arrow keys are the viewer's own, not a focus ring's
    ui::BindOperation(b, *viewer);
    return b;
  };
  mud::Object* play = button("PlayPause", "PAUSE", -810, 180, ui::ButtonStyle::Primary);
  viewer->playLabel = ui::LabelOf(play);
  mud::Object* step = button("StepFrame", "FRAME", -615, 170, ui::ButtonStyle::Secondary);
  mud::Object* bar = ui::CreateSlider(root, "Scrub", 0.0f, 1.0f, 0.0f, Placement::At(anchor::Bottom, {-90, -70}, {820, 34}),
                                      theme.accent, true);
  mud::Object* marks = ui::CreateRect(bar, "Gates", Placement::Fill());
  viewer->scrub = bar->GetComponent<ui::Slider>();
  viewer->gateMarks = marks;
  mud::Object* speed = button("Speed", "1x", 440, 120, ui::ButtonStyle::Secondary);
  viewer->speedLabel = ui::LabelOf(speed);
  mud::Object* camera = button("Camera", "CHASE", 640, 240, ui::ButtonStyle::Secondary);
  viewer->cameraLabel = ui::LabelOf(camera);
  button("Close", "CLOSE", 840, 140, ui::ButtonStyle::Danger);
  for (mud::Object* c : {play, step, bar, speed, camera}) viewer->controls.emplace_back(c);
  root->SetActive(false);

  // The viewer's eye: the chase and bumper views of the race's own camera rig, or placed by the viewer.
  mud::Object* eye = scene.CreateObject("ReplayEye");
  eye->AddComponent<mud::view::Camera>()->depth = 50;
  auto* follow = eye->AddComponent<mud::vehicle::FollowCamera>();
  follow->unscaledTime = true;        // the race under the viewer stands still
  follow->followsChosenView = false;  // the viewer's Camera button chooses
  eye->SetActive(false);
  viewer->eye = eye;
  viewer->raceScreen = scene.Find(game::PoppingTextController::kCanvasName);
  viewer->waitForBake = context.headless;
  viewer->bake = [context](const replay::Replay& run, const std::atomic<bool>& cancelled, std::atomic<float>& progress,
                           std::string& error) { return BakeTimeline(run, context, cancelled, progress, error); };
  return viewer;
}

// Places beside the track, every so far along it and either side in turn, a little above the ground.
std::vector<glm::vec3> TracksidePlaces(const game::TrackGuide& guide) {
  std::vector<glm::vec3> places;
  constexpr float kEveryM = 90.0f, kAsideM = 16.0f, kUpM = 4.5f;
  int side = 1;
  for (float at = 20.0f; at < guide.LengthM(); at += kEveryM, side = -side) {
    const glm::vec3 here = guide.CentreAt(at);
    const glm::vec3 ahead = guide.CentreAt(std::min(at + 2.0f, guide.LengthM()));
    glm::vec3 along = ahead - here;
    along.y = 0.0f;
    if (glm::length(along) < 1e-3f) continue;
    const glm::vec3 aside = glm::normalize(glm::vec3(-along.z, 0.0f, along.x)) * (kAsideM * static_cast<float>(side));
    places.push_back(here + aside + glm::vec3(0.0f, kUpM, 0.0f));
  }
  return places;
}

// WATCH REPLAY under a result card, on the dimmed screen around it: the card's own rows and buttons keep
// their places whatever they show.
void AddWatchButton(mud::Scene& scene, const char* panel, game::replay::ReplayViewer& viewer) {
  namespace ui = mud::ui;
  mud::Object* card = scene.Find(std::string(panel) + "/Panel");
  if (!card) return;
  mud::Object* b = ui::CreateButton(card, "WatchReplayButton", "WATCH REPLAY",
                                    ui::Placement::At(ui::anchor::Bottom, {0, 22}, {380, 84}, {0.5f, 0}),
                                    ui::ButtonStyle::Secondary);
  ui::BindOperation(b, viewer, "WatchThisRun");
  // A card shrunk to fit a large UI size keeps room for the button under it on the screen.
  if (auto* fit = card->GetComponent<ui::FitInParent>()) fit->reserveBelowPx = 22 + 84 + 16;
}

}  // namespace

void AddReplays(mud::Scene& scene, const SceneContext& context, const RaceLevelSource& source, const std::string& levelName,
                uint64_t levelVersion, const std::vector<uint64_t>& carVersions, uint64_t rivalSeed) {
  mud::Engine& engine = scene.engine();
  const std::string levelId = ReplayLevelId(source);
  game::RaceContext* race = game::RaceContext::Of(scene);
  game::replay::ReplayViewer* viewer = BuildViewer(scene, context);
  viewer->levelId = levelId;
  viewer->levelTitle = source.builtInNumber > 0 || levelName.empty() ? std::string() : levelName;
  if (race && race->guide) viewer->trackside = TracksidePlaces(*race->guide);
  // Loaded to show a replay a level list asked for: the scene runs no race, so it records nothing and races
  // no ghost; the viewer opens as it starts, and goes back to that list.
  if (std::optional<game::replay::Replay> watch = game::replay::ReplayViewer::TakeWatchRequest(engine, levelId)) {
    if (race) race->showsReplayOnly = true;
    viewer->OpenAtStart(std::move(*watch), source.sceneName == game::scene_names::kDaily ? std::string("daily") : levelId);
    return;
  }

  auto* recorder = scene.CreateObject("RunRecorder")->AddComponent<game::replay::RunRecorder>();
  recorder->levelId = levelId;
  recorder->levelHash = levelVersion;
  recorder->carHashes = carVersions;
  recorder->seed = rivalSeed;
  recorder->gameVersion = MUDLARK_VERSION;
  if (race) {
    recorder->run = race->runRef;
    recorder->progress = race->progressRef;
  }
  // The viewer shows this run from the result cards, whether or not the scene keeps replay files.
  const mud::Ref<game::replay::RunRecorder> recorded(recorder);
  viewer->thisRun = [recorded]() -> std::optional<game::replay::Replay> {
    const game::replay::RunRecorder* r = recorded.Get();
    if (!r || !r->finished()) return std::nullopt;
    return r->replay();
  };
  for (const char* panel : {"levelCompletePanel", "levelFailedPanel"}) AddWatchButton(scene, panel, *viewer);

  if (context.replaysDir.empty()) return;
  if (mud::Object* driver = scene.Find("GhostDriver"))
    if (auto* ghost = driver->GetComponent<game::GhostCar>()) {
      ghost->waitForGhost = context.headless;
      const bool assisted = race && race->assists.AnyDriving();
      ghost->findGhost = [context, levelId, assisted, writes = engine.service<mud::WorkQueue>()](const std::atomic<bool>& cancelled) {
        return FindGhost(context, levelId, assisted, writes, cancelled);
      };
      // Whose ghost it is, or why a file cannot be raced: over the speed card while the start card shows.
      const mud::ui::Theme& theme = mud::ui::DefaultTheme();
      if (mud::Object* start = scene.Find("startPanel")) {
        mud::Object* text = mud::ui::CreateText(start, "ghostNotice", "", theme.smallFontSize,
                                                mud::ui::Placement::At(mud::ui::anchor::Bottom, {0, -140}, {1040, 84}));
        mud::ui::TextOn(text)->color = theme.accent;
        mud::ui::TextOn(text)->outlineWidth = 3;
        text->SetActive(false);
        ghost->notice = mud::ui::TextOn(text);
      }
    }
  recorder->onRecorded = [&engine, context](const game::replay::Replay& run) {
    if (auto* queue = engine.service<mud::WorkQueue>())
      queue->Post([run, context] { KeepReplay(run, context); });
    else
      KeepReplay(run, context);
  };
}

}  // namespace scenes::race
