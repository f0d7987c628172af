/*
 * Checks levels in two ways: their data by rules, and their races by letting the autopilot drive
 * them. CheckLevelData reads and lays out a level without a scene. DriveLevel puts a temporary
 * store in the engine, loads the scene, runs frames until an outcome and, in multiplayer, measures
 * the gap to the first rival. ValidateLevelSet runs both over a set of levels, prints the tables
 * and combines the results, and can race again at other difficulties to compare the margins. The
 * engine has one active scene and one store, so drives run one after another.
 */
#include "app/tools/validate_levels.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/levels/level_checks.h"
#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"
#include "game/race/game_manager.h"
#include "game/race/track_tags.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/settings/settings_keys.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehiclecomp/autopilot.h"

namespace mud::app {

using namespace game::levels;
namespace keys = game::keys;
namespace tags = game::tags;
namespace scene_names = game::scene_names;
using game::GameManager;

// These words are printed in the race table and matched by ValidatorReading's pattern, so a new or
// changed name must be added there too.
const char* ModeName(int mode) {
  switch (mode) {
    case keys::kModeFree: return "free";
    case keys::kModeMultiPlayer: return "multiplayer";
    case keys::kModeTimeTrial: return "time-trial";
  }
  return "?";
}

namespace {

// Text held in memory wins over the path: a generated candidate has no file yet, while built-in
// levels come with a path only.
LevelLoadResult ReadLevel(const LevelUnderTest& level) {
  return level.text.empty() ? LoadLevelFile(level.path) : ParseLevel(level.text, level.fileName);
}

// The track objects of the loaded scene carry the tags the track rules test, one per object of the file.
std::string CheckTags(const mud::Engine& engine, const LevelData& level) {
  const auto count = [&](std::string_view tag) { return engine.FindAllWithTag(tag).size(); };
  if (count(tags::kStartPoint) != 1) return "no single StartPoint";
  if (count(tags::kFinish) != 1) return "no single Finish";
  // Too many is as wrong as too few: with 12 checkpoints in the file, 11 or 13 tagged objects both
  // fail.
  if (count(tags::kCheckPoint) != level.checkpoints.size()) return "checkpoints untagged";
  if (count(tags::kWrongWayCheckpoint) != level.wrongWayMarkers.size()) return "wrong-way markers untagged";
  if (count(tags::kStunt) != level.ramps.size()) return "stunt zones untagged";
  // Only too few is an error here; the scene may hold more objects with this tag than the file has
  // failure zones.
  if (count(tags::kFailed) < level.failureZones.size()) return "failure zones untagged";
  return "";
}

// Puts a throw-away store in place of the engine's for as long as it lives.
class StoreSwap {
public:
  // The members, the new store among them, are initialised before the constructor body runs, so
  // the store exists when it is installed.
  explicit StoreSwap(mud::Engine& engine) : engine_(engine), previous_(engine.service<mud::Store>()) {
    engine_.SetService<mud::Store>(store_.get());
  }
  // Runs before store_ is destroyed, so the engine is not left pointing at a dead store. It also
  // runs when a race throws, which ValidateLevelSet relies on to go on with the next one.
  ~StoreSwap() { engine_.SetService<mud::Store>(previous_); }
  mud::Store& store() { return *store_; }

private:
  mud::Engine& engine_;
  mud::Store* previous_;
  std::unique_ptr<mud::Store> store_ = mud::Store::InMemory();
};

// How far behind the winner the player was when the race was lost: the metres still to go to the line,
// at the player's own average pace so far, in seconds. Negative when unknown.
double SecondsBehind(const mud::Engine& engine, double raceSeconds) {
  const GameManager* gm = game::RaceContext::ControllerOf(engine);
  const auto* route = engine.FindComponent<mud::vehicle::AutopilotRoute>();
  const mud::Object* finish = engine.FindWithTag(tags::kFinish);
  const mud::Object* car = gm ? gm->activeCar.Get() : nullptr;
  // Without a car, a route, a finish or a race time there is no pace to work from, and -1 tells
  // the caller to leave the margin unset.
  if (!car || !route || !route->line || !finish || raceSeconds <= 0) return -1.0;
  const mud::ai::RacingLine& line = *route->line;
  // Both positions are projected onto the racing line, so the distance left follows the track and
  // is not a straight line through the scenery.
  const float finishAt = line.Project(finish->transform().WorldPosition()).distanceMeters;
  const float at = line.Project(car->transform().WorldPosition()).distanceMeters;
  // Within the first metre the average pace means nothing, and dividing by it could blow up.
  if (at <= 1.0f) return -1.0;
  // For a finish at 2000 m and a car at 1800 m after 90 s, the pace is 20 m/s and the 200 m left
  // make 10 s. A car projected past the finish counts as 0 behind.
  return std::max(0.0f, finishAt - at) / (at / raceSeconds);
}

}  // namespace

std::vector<LevelUnderTest> BuiltInLevels(const ValidationOptions& options) {
  std::vector<int> numbers = options.levels;
  // An empty selection means every built-in level, 1 to kLevelCount.
  if (numbers.empty())
    for (int n = 1; n <= kLevelCount; ++n) numbers.push_back(n);
  std::vector<LevelUnderTest> levels;
  for (int n : numbers) {
    LevelUnderTest l;
    l.fileName = LevelFileName(n);
    l.sceneName = scene_names::LevelSceneName(n);
    l.path = LevelFilePath(options.assetsDir, n);
    l.builtInNumber = n;
    levels.push_back(std::move(l));
  }
  return levels;
}

// Looks at the outcome alone, so a completed race with a note still passes here; JudgeRaces is
// stricter.
bool RowPassed(const ValidationRow& row) { return row.outcome == "completed"; }

// Turns a level number into its file and scene. The copy of the options serves only to select that
// level; the race itself runs with the caller's options.
ValidationRow DriveLevel(mud::Engine& engine, int level, int mode, const ValidationOptions& options) {
  ValidationOptions one = options;
  one.levels = {level};
  return DriveLevel(engine, BuiltInLevels(one).front(), mode, options);
}

namespace {

// The first opponent stopped at the line (an opponent's engine stops at the finish), or null.
const mud::Object* StoppedOpponent(const mud::Engine& engine) {
  const mud::Object* found = nullptr;
  for (const auto& o : engine.activeScene()->objects()) {
    // Destroyed objects can still be in the scene's list, so they are ruled out before their
    // components are asked for.
    const auto* op = o->destroyed() ? nullptr : o->GetComponent<mud::ai::OpponentCar>();
    // A stopped engine is the only sign of arrival used, so this is meant to be asked once the
    // race has an outcome.
    if (op && o->activeInHierarchy() && !op->engineRunning) found = o.get();
  }
  return found;
}

// The autopilot on the player's car until the race's outcome or the time limit; the row's outcome and race
// time (and the clock left in time trial). Returns when the outcome came, in scaled seconds, or -1.
double DriveToOutcome(mud::Engine& engine, int mode, const ValidationOptions& options, ValidationRow& row) {
  std::string error;
  bool autopilot = false;
  double startedAt = -1.0;
  // The limit runs on unscaled time, so a paused or slowed game cannot hold the loop for ever.
  // Race times use scaled time, the time the race itself sees.
  const double begin = engine.time().unscaledTime();
  while (engine.time().unscaledTime() - begin < options.raceLimitSeconds) {
    engine.Frame(options.frameSeconds);
    // Looked up again after every frame, so no pointer is kept across a frame that might replace
    // the controller.
    const GameManager* gm = game::RaceContext::ControllerOf(engine);
    if (!gm) break;
    if (!autopilot) {
      // Tried on each frame until it takes, because the car may not be there in the first ones.
      // Errors within the first second are therefore ignored; a later one ends the drive and goes
      // into the note.
      autopilot = mud::vehicle::SetPlayerAutopilot(engine, true, error);
      if (!autopilot && !error.empty() && engine.time().unscaledTime() - begin > 1.0) {
        row.note = "autopilot: " + error;
        break;
      }
    }
    // Set once, on the first frame that finds the race started, so any wait before the start is
    // not part of the race time.
    if (gm->isGameStarted && startedAt < 0) startedAt = engine.time().time();
    if (gm->isLevelCompleted || gm->isLevelFailed) {
      const double finishedAt = engine.time().time();
      row.outcome = gm->isLevelCompleted ? "completed" : "failed";
      row.raceSeconds = startedAt >= 0 ? finishedAt - startedAt : 0.0;
      if (mode == keys::kModeTimeTrial) {
        // In time trial the margin is the time left on the level's clock when the outcome came.
        row.marginSeconds = gm->levelTime;
        row.hasMargin = true;
      }
      return finishedAt;
    }
  }
  // Reached when the time runs out, the controller is missing or the autopilot cannot be set. The
  // -1 keeps DriveLevel from measuring a gap for a race without an outcome.
  row.outcome = "unfinished";
  row.raceSeconds = startedAt >= 0 ? engine.time().time() - startedAt : 0.0;
  return -1.0;
}

// Multiplayer: when the first opponent crossed the line, measured from the player's crossing. An opponent
// that won ended the race itself (its lead is estimated from the player's pace); otherwise the race runs on
// until one arrives.
void MeasureRaceGap(mud::Engine& engine, double finishedAt, const ValidationOptions& options, ValidationRow& row) {
  const GameManager* gm = game::RaceContext::ControllerOf(engine);
  if (gm && gm->isLevelFailed) {
    // A multiplayer race is lost either to a rival at the line or to a failure zone, so no stopped
    // rival means the latter.
    const mud::Object* winner = StoppedOpponent(engine);
    if (!winner) {
      row.note = "failure zone";
      return;
    }
    row.note = winner->name() + " won";
    if (const double behind = SecondsBehind(engine, row.raceSeconds); behind >= 0) {
      // Negative for a lost race: 10 s behind the winner is stored as -10, so margins compare as
      // plain numbers.
      row.marginSeconds = -behind;
      row.hasMargin = true;
    }
    return;
  }
  // The wait has its own limit, counted from here and separate from the race limit. With a limit
  // above zero at least one frame runs before the rivals are looked at.
  const double wait = engine.time().unscaledTime();
  bool seen = false;
  while (engine.time().unscaledTime() - wait < options.gapLimitSeconds && !seen) {
    engine.Frame(options.frameSeconds);
    seen = StoppedOpponent(engine) != nullptr;
  }
  if (seen) {
    // A player home at 100.0 s and a rival at 102.5 s give +2.5. The result is no finer than one
    // frame, options.frameSeconds.
    row.marginSeconds = engine.time().time() - finishedAt;
    row.hasMargin = true;
  } else {
    // The race stays completed and only the margin is left unset; Comparable and MarginText read
    // that as a gap beyond the limit.
    row.note = "no opponent within " + std::to_string(static_cast<int>(options.gapLimitSeconds)) + " s";
  }
}

}  // namespace

ValidationRow DriveLevel(mud::Engine& engine, const LevelUnderTest& level, int mode, const ValidationOptions& options) {
  ValidationRow row;
  row.level = level.builtInNumber;
  row.mode = mode;
  // Lives until the function returns, so the load, the race and the gap all use the temporary
  // store and the player's own progress and settings are not written to.
  StoreSwap swap(engine);
  // The choices go in before the scene is loaded, so they are in place for whatever reads them
  // while it is built.
  swap.store().SetInt(keys::kMode, mode);
  swap.store().SetInt(keys::kLevel, level.builtInNumber);
  swap.store().SetInt(keys::kSelectedVehicle, options.carNumber);
  swap.store().SetInt(game::keys::kDifficulty, options.difficulty);
  // Every mode open, so nothing in the race depends on earlier progress.
  swap.store().SetInt(keys::kUnlockMultiPlayerMode, 1);
  swap.store().SetInt(keys::kUnlockedTimeTrialMode, 1);
  if (!engine.LoadSceneImmediately(level.sceneName)) {
    row.outcome = "no scene";
    row.note = "the scene did not build (see the log)";
    return row;
  }
  const double finishedAt = DriveToOutcome(engine, mode, options, row);
  // Needs the moment of the outcome, so it is skipped for an unfinished race, where finishedAt is
  // -1.
  if (mode == keys::kModeMultiPlayer && finishedAt >= 0) MeasureRaceGap(engine, finishedAt, options, row);
  // Tags are checked only while the note is free, so that a reason already found is not
  // overwritten. The level is read again because the expected counts come from its data.
  if (row.note.empty()) {
    const auto loaded = ReadLevel(level);
    if (loaded.ok()) row.note = CheckTags(engine, *loaded.level);
  }
  return row;
}

LevelDataCheck CheckLevelData(const LevelUnderTest& level, const ValidationOptions& options) {
  LevelDataCheck check;
  const auto t0 = std::chrono::steady_clock::now();
  // Loaded for every level, since the cars a level names are checked against this count. It falls
  // inside the timed part, so the build time includes it.
  const int carCount = static_cast<int>(mud::vehicle::LoadCarProfiles(options.assetsDir + "/cars.json").cars.size());
  try {
    LevelLoadResult loaded = ReadLevel(level);
    // The reading errors are kept first. Layout, car checks and figures need parsed data, so a
    // level that could not be read reports these errors alone and keeps its default figures.
    check.errors = loaded.errors;
    if (loaded.ok()) {
      const LevelData& data = *loaded.level;
      check.name = data.name;
      const LevelLayout layout = BuildLayout(data);
      for (auto& e : CheckLayout(data, layout)) check.errors.push_back(e);
      for (auto& e : CheckCars(data, carCount)) check.errors.push_back(e);
      check.figures = FiguresOf(data, layout.route, &layout);
    }
  } catch (const std::exception& e) {
    // An exception becomes an ordinary error of this level, so the levels after it are still
    // checked.
    check.errors.push_back(level.fileName + ": checking it failed: " + e.what());
  } catch (...) {
    check.errors.push_back(level.fileName + ": checking it failed");
  }
  check.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return check;
}

namespace {

// A margin for comparing: the seconds, or past any wait for a rival that never came.
double Comparable(const ValidationRow& row, const ValidationOptions& options) {
  // A measured margin is used as it is. A win with no rival in sight ranks just past the wait, so
  // a limit of 60 gives 61, and a loss without a margin ranks below everything.
  if (row.hasMargin) return row.marginSeconds;
  return RowPassed(row) ? options.gapLimitSeconds + 1.0 : -1e9;
}

// Gives "+2.5" for a measured margin, ">+60" for a win where no rival came within 60 s, and
// otherwise the outcome word, such as "failed".
std::string MarginText(const ValidationRow& row, const ValidationOptions& options) {
  char text[32];
  if (row.hasMargin)
    std::snprintf(text, sizeof text, "%+.1f", row.marginSeconds);
  else if (RowPassed(row))
    std::snprintf(text, sizeof text, ">%+.0f", options.gapLimitSeconds);
  else
    std::snprintf(text, sizeof text, "%s", row.outcome.c_str());
  return text;
}

}  // namespace

bool ValidateLevelSet(mud::Engine& engine, std::ostream& out, const ValidationOptions& options,
                      const std::vector<LevelUnderTest>& levels) {
  bool ok = true;
  out << "Level data\n";
  char line[512];
  std::snprintf(line, sizeof line, "  %-14s %-18s %7s %7s %6s %6s %6s %7s  %s\n", "file", "name", "race m", "turn", "climb",
                "skill", "s/km", "build", "checks");
  out << line;
  for (const LevelUnderTest& level : levels) {
    const LevelDataCheck check = CheckLevelData(level, options);
    const LevelFigures& figures = check.figures;
    // A level name is cut to 18 characters to keep the columns straight, while a long file name
    // pushes them to the right.
    std::snprintf(line, sizeof line, "  %-14s %-18.18s %7.0f %7.0f %6.0f %6.2f %6.1f %5.0fms  %s\n", level.fileName.c_str(),
                  check.name.c_str(), figures.raceLengthM, figures.turningDeg, figures.climbM, figures.meanSkill,
                  figures.allowanceSecondsPerKm, check.milliseconds, check.errors.empty() ? "ok" : "INVALID");
    out << line;
    // The four leading spaces are how ValidatorReading tells a data problem from the table rows,
    // which start with two.
    for (const std::string& e : check.errors) out << "    " << e << "\n";
    if (!check.errors.empty()) ok = false;
  }

  // The scene column is as wide as the longest scene name, and never narrower than "Level 10" needs.
  int width = 9;
  for (const LevelUnderTest& level : levels) width = std::max(width, static_cast<int>(level.sceneName.size()));
  out << "\nAutopilot races\n";
  std::snprintf(line, sizeof line, "  %-*s %-12s %-11s %9s %10s  %s\n", width, "level", "mode", "outcome", "race s",
                "margin s", "note");
  out << line;
  // Indexed like levels. An entry stays at its defaults unless race mode is driven, and the
  // difficulty table is printed only when it is.
  std::vector<ValidationRow> raceRows(levels.size());  // each level's race-mode row, for the difficulty table
  for (size_t li = 0; li < levels.size(); ++li) {
    const LevelUnderTest& level = levels[li];
    for (int mode : options.modes) {
      ValidationRow row;
      try {
        // Levels with invalid data are driven too, so one run shows both kinds of problem.
        row = DriveLevel(engine, level, mode, options);
      } catch (const std::exception& e) {
        // One race that throws becomes an "error" row and counts as not passed, and the remaining
        // modes and levels still run.
        row.outcome = "error";
        row.note = e.what();
      } catch (...) {
        row.outcome = "error";
      }
      // The dash keeps the column filled: the pattern in ValidatorReading expects some text
      // between the race time and the note.
      char margin[32] = "-";
      if (row.hasMargin) std::snprintf(margin, sizeof margin, "%+.1f", row.marginSeconds);
      std::snprintf(line, sizeof line, "  %-*s %-12s %-11s %9.1f %10s  %s\n", width, level.sceneName.c_str(),
                    ModeName(mode), row.outcome.c_str(), row.raceSeconds, margin, row.note.c_str());
      out << line;
      // Flushed after each race, which can take long, so that a reader of the output can follow
      // the progress.
      out.flush();
      if (!RowPassed(row)) ok = false;
      if (mode == keys::kModeMultiPlayer) raceRows[li] = row;
    }
  }
  const bool raceMode = std::find(options.modes.begin(), options.modes.end(), keys::kModeMultiPlayer) != options.modes.end();
  std::string unordered;
  if (options.difficultyTable && raceMode) {
    out << "\nRival difficulty (race mode: seconds the first rival came in after the player)\n";
    std::snprintf(line, sizeof line, "  %-*s %10s %10s %10s  %s\n", width, "level", "easy", "normal", "hard", "order");
    out << line;
    for (size_t li = 0; li < levels.size(); ++li) {
      DifficultyMargins m;
      try {
        // Costs two more races per level, since the normal column reuses the row from the table
        // above.
        m = DriveDifficulties(engine, levels[li], options, raceRows[li]);
      } catch (...) {
        m.rows[0].outcome = m.rows[2].outcome = "error";
      }
      const bool ordered = m.Ordered();
      if (!ordered) unordered += (unordered.empty() ? "" : ", ") + levels[li].sceneName;
      std::snprintf(line, sizeof line, "  %-*s %10s %10s %10s  %s\n", width, levels[li].sceneName.c_str(),
                    MarginText(m.rows[0], options).c_str(), MarginText(m.rows[1], options).c_str(),
                    MarginText(m.rows[2], options).c_str(), ordered ? "ok" : "NOT IN ORDER");
      out << line;
      out.flush();
    }
  }
  out << (ok ? "\nAll levels valid and completed in every mode.\n" : "\nSome levels are invalid or cannot be completed.\n");
  if (options.difficultyTable && raceMode)
    out << (unordered.empty() ? "The rivals are easier at Easy and harder at Hard on every level.\n"
                              : "The rivals' difficulties are not in order on " + unordered + ".\n");
  // Without the difficulty table the list stays empty and the result rests on the data and the
  // races alone.
  return ok && unordered.empty();
}


bool DifficultyMargins::Ordered() const {
  // All three rows use the same default limits, so two wins with no rival in sight rank as equal.
  ValidationOptions plain;
  const double easy = Comparable(rows[0], plain), normal = Comparable(rows[1], plain), hard = Comparable(rows[2], plain);
  // Margins must fall strictly as the rivals get harder: 12.0, 6.5, 1.2 is in order, while 6.5,
  // 6.5, 1.2 is not.
  return easy > normal && normal > hard;
}

DifficultyMargins DriveDifficulties(mud::Engine& engine, const LevelUnderTest& level, const ValidationOptions& options,
                                    const ValidationRow& normal) {
  DifficultyMargins m;
  // The given row is taken as the middle one without being driven again, so it must come from a
  // race-mode drive of this level at normal difficulty.
  m.rows[1] = normal;
  // The difficulty is also the index of the row: 0 is easy and 2 is hard. Everything but the
  // difficulty is kept from the caller's options, so the margins can be compared.
  for (int difficulty : {0, 2}) {
    ValidationOptions at = options;
    at.difficulty = difficulty;
    m.rows[static_cast<size_t>(difficulty)] = DriveLevel(engine, level, keys::kModeMultiPlayer, at);
  }
  return m;
}

bool ValidateLevels(mud::Engine& engine, std::ostream& out, const ValidationOptions& options) {
  return ValidateLevelSet(engine, out, options, BuiltInLevels(options));
}

}  // namespace mud::app
