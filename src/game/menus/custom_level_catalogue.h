// The player's own levels as the menus offer them: the files of levels/ in the data directory, each with
// its name, theme, length and status, and the day's generated track. A level is offered only once the
// validator has driven it in every mode; the verdict is kept in the store under the file's fingerprint (and
// the game's version), so an unchanged file is never checked twice. Checking, and making new tracks, run on
// a worker thread through LevelTools (the app's validator and generator); everything the menus read and
// the store writes happen on the main thread. Depends on the levels data and the store; no scenes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/levels/custom_levels.h"

namespace mud {
class Store;
}

namespace game {

// How a level file is proved raceable and how a new one is made; the app runs its own validator and
// generator (as helper processes, so a hostile file cannot take the game down), tests bring their own.
// Called on the catalogue's worker thread only.
class LevelTools {
public:
  struct Outcome {
    bool ok = false;
    std::string reason;  // not ok: the file, the field or the mode at fault, for the player
    std::string path;    // Make: the file written
    // False when the tool itself could not run (not when the level failed it): such a verdict holds for
    // this run only and is not kept.
    bool definite = true;
  };
  using Progress = std::function<void(float fraction, const std::string& what)>;
  virtual ~LevelTools() = default;
  // Drives the file in every mode.
  virtual Outcome Prove(const std::string& path, const Progress& progress, const std::atomic<bool>& cancel) = 0;
  // Writes a new level made from `seed` to `out` (a file, or a folder for NAME.json), proved in every mode.
  virtual Outcome Make(uint64_t seed, const std::string& out, const Progress& progress, const std::atomic<bool>& cancel) = 0;
};

enum class CustomLevelState { Waiting, Checking, Ready, Refused };

struct CustomLevelInfo {
  std::string id;        // "my-track": the scene "Custom my-track" and the records' id
  std::string fileName;
  std::string name;      // the level's own name; empty until its file has been read
  std::string theme;
  int raceLengthM = 0;
  CustomLevelState state = CustomLevelState::Waiting;
  std::string reason;    // Refused: why
  float progress = 0;    // Checking: 0..1
  uint64_t fingerprint = 0;
};

// A track being made (NEW TRACK, or the day's).
struct TrackMaking {
  bool busy = false;
  float progress = 0;
  std::string what;         // "candidate 2"
  std::string lastMadeId;   // the custom level made last
  std::string lastError;    // why the last one failed
};

struct DailyTrack {
  levels::LocalDate date;
  std::string id;  // "daily-2025-03-07": the records' id
  enum class State { Idle, Making, Ready, Failed } state = State::Idle;
  float progress = 0;
  std::string what;  // Making: "try 2"
  std::string reason;
  std::string name, theme;
  int raceLengthM = 0;
};

class CustomLevelCatalogue {
public:
  // `version` says which game the verdicts are for: one from another version is checked again.
  CustomLevelCatalogue(std::string levelsDir, std::string dailyDir, std::string scratchDir, std::string version,
                       std::unique_ptr<LevelTools> tools);
  ~CustomLevelCatalogue();  // stops the worker (a running tool is cancelled)
  CustomLevelCatalogue(const CustomLevelCatalogue&) = delete;
  CustomLevelCatalogue& operator=(const CustomLevelCatalogue&) = delete;

  // Main thread only, from here down.
  // Where verdicts are kept; without a store each run checks again.
  void SetStore(mud::Store* store) { store_ = store; }
  // Lists the folder again: new and changed files without a verdict are queued for checking.
  void Refresh();
  // Applies what the worker has finished (verdicts into the store and the list); call once a frame.
  void Pump();
  std::vector<CustomLevelInfo> Levels() const;
  std::optional<CustomLevelInfo> Find(const std::string& id) const;
  size_t NotListed() const { return notListed_; }

  // NEW TRACK: a new level from `seed` into the folder; it joins the list, proved, when it is made.
  void MakeNewTrack(uint64_t seed);
  TrackMaking Making() const;

  // The day's track for `today`: the one made earlier that day, or made now. Tracks of other days move to
  // the folder as custom levels ("daily-2025-03-06.json"), so yesterday's stays playable.
  void PrepareDaily(levels::LocalDate today);
  DailyTrack Daily() const;
  // The part of PrepareDaily that moves the other days' tracks into the folder, for the CUSTOM page.
  void KeepEarlierDailies(levels::LocalDate today);

  // The store key of a file's verdict.
  static std::string VerdictKey(uint64_t fingerprint);

private:
  struct Job {
    enum class Kind { Check, Make, Daily } kind = Kind::Check;
    std::string id, fileName, path;
    uint64_t fingerprint = 0;
    uint64_t seed = 0;
    std::string out;
  };
  struct Verdict {
    uint64_t fingerprint = 0;
    bool ok = false;
    std::string reason, name, theme;
    int raceLengthM = 0;
    bool definite = true;
  };
  struct Finished {
    Job job;
    std::optional<Verdict> verdict;  // for the file checked or made
    LevelTools::Outcome outcome;
  };

  void Queue(Job job);
  void Work();
  Finished Run(const Job& job);
  Verdict Check(const Job& job);
  std::optional<Verdict> ReadVerdict(uint64_t fingerprint) const;
  void WriteVerdict(const Verdict& verdict);
  void Apply(const Finished& done);
  void SetProgress(float fraction, const std::string& what);

  std::string levelsDir_, dailyDir_, scratchDir_, version_;
  std::unique_ptr<LevelTools> tools_;
  mud::Store* store_ = nullptr;

  // Main thread state.
  std::vector<CustomLevelInfo> levels_;
  levels::FingerprintCache fingerprints_;
  size_t notListed_ = 0;
  std::vector<uint64_t> queued_;  // fingerprints waiting or being checked
  std::vector<Verdict> known_;    // this run's verdicts, kept or not
  DailyTrack daily_;
  TrackMaking making_;

  // Shared with the worker, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Finished> finished_;
  uint64_t runningFingerprint_ = 0;
  Job::Kind runningKind_ = Job::Kind::Check;
  bool running_ = false;
  float runningProgress_ = 0;
  std::string runningWhat_;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

}  // namespace game
